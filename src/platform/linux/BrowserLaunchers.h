#pragma once

// Firefox and Chromium-family browsers tell the page's address over AT-SPI only when they were started
// for it: Firefox when the accessibility bus is enabled or GNOME_ACCESSIBILITY=1 is in its environment,
// Chromium-family ones only with ACCESSIBILITY_ENABLED=1 and --force-renderer-accessibility (they ignore
// a bus enabled after their start, and without the switch expose an empty window). Enabling the bus
// would switch on every other program's accessibility too, so the launchers are changed instead: while
// wanted, the user's applications folder holds a copy of each installed browser's desktop entry whose
// commands start it so, marked as the program's; when no longer wanted, the marked copies are removed.
// A copy the user made is never touched. A browser already running keeps its state until restarted.
namespace BrowserLaunchers {

void keepAccessible(bool wanted);

// The marker key the copies carry in their main group.
inline constexpr auto markerKey = "X-Corvellan-Accessible-Launcher";

} // namespace BrowserLaunchers
