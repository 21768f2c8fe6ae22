/*
 * Paints the cross around a given point with the caller's painter, whose pen, brush and transform
 * are restored before it returns.
 */
#include "capture/views/CrossMark.h"

#include <QColor>
#include <QPainter>

namespace CrossMark {

void draw(QPainter& painter, QPointF centre) {
    QColor black(Qt::black);
    black.setAlphaF(0.8f);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(black);
    for (double angle : {45.0, -45.0}) {
        // Each bar starts from the caller's transform, so the two turns do not add up.
        painter.save();
        painter.translate(centre);
        painter.rotate(angle);
        painter.drawRect(QRectF(-4, -1, 8, 2));
        painter.restore();
    }
    painter.restore();
}

} // namespace CrossMark
