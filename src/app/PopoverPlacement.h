#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the tray popover opens: centred under the tray icon when the icon sits in the upper half of its
// screen, above it otherwise, and kept inside the screen's available area. Without an icon geometry (some
// trays report none) the pointer stands in for the icon.
namespace PopoverPlacement {

QRect frame(const QRect& iconGeometry, const QPoint& pointer, const QSize& size, const QRect& available);

} // namespace PopoverPlacement
