#pragma once

class QWidget;

// Whether a top-level window has an entry in the desktop's taskbar. A program that lives in the tray
// can leave its windows out of the taskbar.
namespace TaskbarEntry {

// No effect where the display server has no such notion (offscreen, Wayland).
void setShown(QWidget* window, bool shown);

} // namespace TaskbarEntry
