#pragma once

class QWidget;

// Window-manager hints for a small floating window (the recording indicator) that Qt has no flag for.
namespace FloatingWindow {

// Shows the window on every virtual desktop, kept above others and out of the taskbar and pager.
// Call before the window is first shown; does nothing outside X11.
void showOnAllDesktops(QWidget* window);

} // namespace FloatingWindow
