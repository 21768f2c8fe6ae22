#include "ui/InputBox.h"

#include "ui/Theme.h"

#include <QPainter>

InputBox::InputBox(int borderWidth, std::optional<QColor> borderColor, QWidget* parent)
    : QWidget(parent), borderWidth_(borderWidth), borderColor_(std::move(borderColor)) {}

QColor InputBox::borderColor() const {
    return borderColor_ ? *borderColor_ : Theme::color(NamedColor::AppThemeBorder, this);
}

void InputBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(borderWidth_ / 2.0, borderWidth_ / 2.0, -borderWidth_ / 2.0,
                                               -borderWidth_ / 2.0);
    painter.setBrush(Theme::color(NamedColor::AppFormBackground, this));
    if (borderWidth_ > 0)
        painter.setPen(QPen(borderColor(), borderWidth_));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, 8, 8);
}
