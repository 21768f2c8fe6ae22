#pragma once

// What the desktop session lets the program do with other applications' windows.
namespace DisplaySession {

// A Wayland session without an X11 display for the program: nothing can let it paste into other
// applications or grab global hotkeys there.
bool isWaylandOnly();

} // namespace DisplaySession
