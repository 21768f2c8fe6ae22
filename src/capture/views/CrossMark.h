#pragma once

#include <QPointF>

class QPainter;

// The "x" of every stop button: two 8 by 2 bars, black at 0.8, turned by +45 and -45 degrees.
namespace CrossMark {

void draw(QPainter& painter, QPointF centre);

} // namespace CrossMark
