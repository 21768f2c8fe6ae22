/*
 * Shows or hides a window's taskbar entry through the skip-taskbar state. A window that is not
 * visible has its _NET_WM_STATE property edited directly, while for a visible one the change is
 * requested from the window manager by a client message.
 */
#include "platform/TaskbarEntry.h"

#include "platform/linux/X11Connection.h"

#include <QList>
#include <QWidget>

namespace TaskbarEntry {

namespace {

// Numbers defined for the _NET_WM_STATE message: the first two are actions, the last names a
// normal application as the sender.
constexpr quint32 netWmStateRemove = 0;
constexpr quint32 netWmStateAdd = 1;
constexpr quint32 sourceApplication = 1;

// Reads the list, edits it and writes it back whole, so other states survive. With shown false,
// [above] becomes [above, skip]; with shown true it returns to [above]. A missing property counts
// as an empty list.
void changeStateProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t state, xcb_atom_t skip,
                         bool shown) {
    QList<xcb_atom_t> atoms;
    if (auto bytes = X11Connection::property(window, state, XCB_ATOM_ATOM)) {
        const auto* data = reinterpret_cast<const xcb_atom_t*>(bytes->constData());
        atoms = QList<xcb_atom_t>(data, data + bytes->size() / qsizetype(sizeof(xcb_atom_t)));
    }
    // Removing first keeps the atom from being listed twice when a hidden window is hidden again.
    atoms.removeAll(skip);
    if (!shown)
        atoms.append(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.constData());
}

} // namespace

void setShown(QWidget* window, bool shown) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || !window || !window->isWindow())
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = X11Connection::atom("_NET_WM_STATE");
    const xcb_atom_t skip = X11Connection::atom("_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    if (!window->isVisible()) {
        // Before mapping the client owns the property; the window manager reads it when the window maps.
        changeStateProperty(c, id, state, skip, shown);
    } else {
        // Once mapped, the window manager owns the state and takes changes as requests to the root window.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = state;
        // The state means skipping, so the sense is inverted: shown sends 0 to remove it, hidden
        // sends 1 to add it.
        event.data.data32[0] = shown ? netWmStateRemove : netWmStateAdd;
        event.data.data32[1] = skip;
        // The second property slot stays empty, as one message could change two states.
        event.data.data32[2] = 0;
        event.data.data32[3] = sourceApplication;
        // Sent to the root window with these masks, the event reaches the window manager, which
        // listens there for substructure redirection.
        xcb_send_event(c, 0, X11Connection::rootWindow(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
}

} // namespace TaskbarEntry
