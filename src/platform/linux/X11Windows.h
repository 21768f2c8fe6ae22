#pragma once

#include <xcb/xcb.h>

// Which window has the keyboard focus and which client a window belongs to, on the X connection Qt has
// open. Every function answers "none" when the program does not run on X11.
namespace X11Windows {

// The window manager's _NET_ACTIVE_WINDOW, else the X input focus; none when no client window has it.
xcb_window_t focusedWindow();
// The window itself or the nearest ancestor that carries WM_CLASS (the client's top-level window).
xcb_window_t clientWindow(xcb_window_t window);
// Whether two windows belong to one application: made by the same X connection (their ids share the
// connection's resource base), led by one client leader (WM_CLIENT_LEADER) or run by one process
// (_NET_WM_PID).
bool sameApplication(xcb_window_t a, xcb_window_t b);
// Whether the application of the focused window owns the selection (for example "PRIMARY").
bool focusedApplicationOwnsSelection(const char* selection);

} // namespace X11Windows
