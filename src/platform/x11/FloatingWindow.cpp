/*
 * Makes a top-level window float on every desktop, above others and out of taskbar and pager, by
 * writing window manager hints straight into its X11 properties.
 */
#include "platform/FloatingWindow.h"

#include "platform/linux/X11Connection.h"

#include <QList>
#include <QWidget>

namespace FloatingWindow {

namespace {

// The value by which _NET_WM_DESKTOP means every desktop.
constexpr quint32 allDesktops = 0xFFFFFFFF;

} // namespace

void showOnAllDesktops(QWidget* window) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || !window || !window->isWindow())
        return;
    // winId() creates the native window if there is none yet, so the properties can be set before
    // the first show.
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Before mapping, the client sets these properties; the window manager reads them when it maps.
    const xcb_atom_t desktop = X11Connection::atom("_NET_WM_DESKTOP");
    if (desktop != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    const xcb_atom_t state = X11Connection::atom("_NET_WM_STATE");
    QList<xcb_atom_t> states;
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_SKIP_PAGER"}) {
        // A state without an atom is left out, and the others still apply.
        if (const xcb_atom_t atom = X11Connection::atom(name); atom != XCB_ATOM_NONE)
            states.append(atom);
    }
    // Appending keeps states that are already in the property.
    if (state != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(states.size()), states.constData());
    xcb_flush(c);
}

} // namespace FloatingWindow
