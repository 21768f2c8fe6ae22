/*
 * Paints a button that is nothing but a symbol, in one of two modes fixed by the constructor. With
 * drawn_ empty, the symbol is a pixmap requested at paint time; with drawn_ set, paintDrawn
 * strokes it and symbol_ plays no part. Both modes take their place from symbolRect, which
 * paintedSymbolRects also reports, so the reported area follows the painted one. The setters store
 * a value and ask for a repaint, and the size stays as it was.
 */
#include "ui/SymbolButton.h"

#include "platform/Icons.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int drawnSize = 20;
}

SymbolButton::SymbolButton(const QString& symbol, int pointSize, NamedColor color,
                           const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), pointSize_(pointSize), namedColor_(color) {
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// This mode leaves the named colour unused: paintDrawn reads color_ directly, so setColor has to
// be called before the button is shown.
SymbolButton::SymbolButton(Drawn symbol, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent), drawn_(symbol), pointSize_(drawnSize) {
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    // sizeHint looks at drawn_, which the initializer list has already set, so the result here is
    // the 20-pixel square.
    setFixedSize(sizeHint());
}

void SymbolButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void SymbolButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize SymbolButton::sizeHint() const {
    if (drawn_)
        return {drawnSize, drawnSize};
    // Two pixels of margin on each side: a 16-pixel symbol asks for a 20-pixel square.
    return {pointSize_ + 4, pointSize_ + 4};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (drawn_) {
        paintDrawn(painter, *drawn_);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The named colour is looked up on each paint, so a change of scheme needs a repaint and no
    // new call to setColor.
    QColor color = color_.isValid() ? color_ : Theme::color(namedColor_, this);
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    painter.drawPixmap(symbolRect(),
                       Icons::pixmap(symbol_, QSize(pointSize_, pointSize_), color, devicePixelRatioF()));
}

// A drawn symbol fills the button less 2 pixels a side, 16 by 16 in the fixed square. A bundled
// one keeps its size and is centred, however large a layout makes the button.
QRect SymbolButton::symbolRect() const {
    if (drawn_)
        return rect().adjusted(2, 2, -2, -2);
    return {QPoint((width() - pointSize_) / 2, (height() - pointSize_) / 2), QSize(pointSize_, pointSize_)};
}

QList<QRect> SymbolButton::paintedSymbolRects() const {
    return {symbolRect()};
}

void SymbolButton::paintDrawn(QPainter& painter, Drawn drawn) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = symbolRect();
    QPen pen(color_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (drawn) {
    case Drawn::trash: {
        painter.setPen(pen);
        const qreal w = box.width(), x = box.left(), y = box.top();
        painter.drawLine(QPointF(x + 1, y + 3), QPointF(x + w - 1, y + 3));
        painter.drawLine(QPointF(x + w * 0.38, y + 1), QPointF(x + w * 0.62, y + 1));
        painter.drawRoundedRect(QRectF(x + 3, y + 3, w - 6, box.height() - 4), 2, 2);
        painter.drawLine(QPointF(x + w * 0.42, y + 6), QPointF(x + w * 0.42, y + box.height() - 4));
        painter.drawLine(QPointF(x + w * 0.58, y + 6), QPointF(x + w * 0.58, y + box.height() - 4));
        break;
    }
    case Drawn::cancel: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(box);
        painter.setPen(QPen(palette().color(QPalette::Window), 1.8, Qt::SolidLine, Qt::RoundCap));
        const QRectF cross =
            box.adjusted(box.width() * 0.32, box.height() * 0.32, -box.width() * 0.32, -box.height() * 0.32);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
        break;
    }
    case Drawn::refresh: {
        painter.setPen(pen);
        const QRectF ring = box.adjusted(2, 2, -2, -2);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The ring
        // runs from 60 to 360 degrees and leaves the upper right open.
        painter.drawArc(ring, 60 * 16, 300 * 16);
        // The arrow head sits where the arc starts, at 60 degrees; the sine is subtracted because
        // y grows downwards. In a 12-pixel ring the tip is 3 right of the centre and about 5.2
        // above it.
        const QPointF tip(ring.center().x() + ring.width() / 2 * std::cos(M_PI / 3),
                          ring.center().y() - ring.height() / 2 * std::sin(M_PI / 3));
        painter.drawLine(tip, tip + QPointF(-4, -1));
        painter.drawLine(tip, tip + QPointF(0, 4));
        break;
    }
    }
}
