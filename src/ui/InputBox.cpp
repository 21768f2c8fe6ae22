/*
 * Draws a rounded form box, either as a widget or, through the static paint, inside another
 * widget's painting. The fallback border colour is looked up at each paint, not stored.
 */
#include "ui/InputBox.h"

#include "ui/Theme.h"

#include <QPainter>

InputBox::InputBox(int borderWidth, std::optional<QColor> borderColor, QWidget* parent)
    : QWidget(parent), borderWidth_(borderWidth), borderColor_(std::move(borderColor)) {}

QColor InputBox::borderColor() const {
    return borderColor_ ? *borderColor_ : Theme::color(NamedColor::AppThemeBorder, this);
}

void InputBox::paint(QPainter& painter, const QRectF& rect, int borderWidth, const QColor& border,
                     const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so a border of 2 needs an inset of 1 to stay inside rect.
    const qreal inset = borderWidth / 2.0;
    painter.setBrush(Theme::color(NamedColor::AppFormBackground, widget));
    // A QPen of width 0 still draws a one-pixel line, so no border needs NoPen.
    if (borderWidth > 0)
        painter.setPen(QPen(border, borderWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), 8, 8);
    painter.restore();
}

void InputBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), borderWidth_, borderColor(), this);
}
