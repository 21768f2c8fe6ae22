#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <optional>

typedef struct _XDisplay Display;

// The X11 connection Qt already has open, with the few helpers the platform layers share. Every function
// answers "nothing" when the program does not run on X11.
namespace X11Connection {

xcb_connection_t* connection();
Display* display();
xcb_window_t rootWindow();

xcb_atom_t atom(const char* name);
bool hasXTest();

// A window property read as raw bytes, or nothing when the window does not have it.
std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                   quint32 maxLength = 4096);
std::optional<xcb_window_t> windowProperty(xcb_window_t window, const char* name);
std::optional<quint32> cardinalProperty(xcb_window_t window, const char* name);

} // namespace X11Connection
