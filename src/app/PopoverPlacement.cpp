/*
 * Works out the popover's rectangle in steps: choose an anchor, place the popover below or above
 * it, then push it into the available area.
 */
#include "app/PopoverPlacement.h"

#include <algorithm>

namespace PopoverPlacement {

namespace {

constexpr int gap = 4;

// In an area from 0 to 1000, a length of 340 starting at 900 moves back to 660. A length of 1200
// makes the maximum -200, and the outer max returns 0.
int clamp(int start, int length, int visibleStart, int visibleLength) {
    // Too long for the area: its start edge stays visible.
    const int maximum = visibleStart + visibleLength - length;
    return std::max(visibleStart, std::min(start, maximum));
}

} // namespace

QRect frame(const QRect& iconGeometry, const QPoint& pointer, const QSize& size, const QRect& available) {
    const QRect anchor =
        iconGeometry.isValid() && !iconGeometry.isEmpty() ? iconGeometry : QRect(pointer, QSize(1, 1));
    const bool below = anchor.center().y() < available.center().y();
    int x = anchor.center().x() - size.width() / 2;
    // QRect::bottom() is the last row inside the rectangle, hence the 1. An icon at y 0 with
    // height 24 has bottom 23, so the popover starts at 28.
    int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    if (available.isValid()) {
        x = clamp(x, size.width(), available.x(), available.width());
        y = clamp(y, size.height(), available.y(), available.height());
    }
    return QRect(QPoint(x, y), size);
}

} // namespace PopoverPlacement
