#pragma once

class QApplication;

// Combo boxes and spin boxes take the mouse wheel only once they have the focus: a wheel turned over one
// while scrolling a page scrolls the page and changes nothing. Neither takes the focus from the wheel.
namespace FocusedWheel {

void install(QApplication& application);

} // namespace FocusedWheel
