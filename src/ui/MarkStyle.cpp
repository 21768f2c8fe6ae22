/*
 * Lets the underlying style paint first, then strokes a translucent outline over check box and
 * radio button indicators, so the mark keeps its own look and gains an edge.
 */
#include "ui/MarkStyle.h"

#include <QPainter>
#include <QStyleOption>

void MarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
        return;
    // The text colour at half strength stands 3:1 and more against both schemes' surfaces.
    QColor edge = option->palette.color(QPalette::WindowText);
    edge.setAlphaF(option->state & State_Enabled ? 0.6f : 0.3f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so half a pixel of inset keeps it inside the rect: for x
    // from 0 to 16 the path runs from 0.5 to 15.5.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box);
    else
        painter->drawRoundedRect(box, 2, 2);
    painter->restore();
}
