/*
 * Paints the themed background over the whole widget and the application icon in its middle.
 */
#include "app/LaunchPage.h"

#include "ui/ThemedBackground.h"

#include "platform/Icons.h"

#include <QIcon>
#include <QPainter>

LaunchPage::LaunchPage(QWidget* parent) : QWidget(parent) {}

void LaunchPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::page, Theme::schemeOf(this));
    const QSize mark(96, 96);
    // For a page of 800 by 600 the centre is (399, 299), so the mark starts at (351, 251).
    const QRect where(rect().center() - QPoint(mark.width() / 2, mark.height() / 2), mark);
    Icons::applicationIcon().paint(&painter, where);
}
