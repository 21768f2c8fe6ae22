/*
 * Asks the X server which client window has the focus and whether two windows come from one
 * program. sameApplication goes from the cheapest evidence to the costliest: the id base needs no
 * round trip, while the leader and process id are properties that may sit on an ancestor, which
 * clientWindow finds. focusedApplicationOwnsSelection joins this test with focusedWindow. The code
 * here keeps no results between calls, so each answer holds only for the moment it was asked.
 */
#include "platform/linux/X11Windows.h"

#include "platform/linux/X11Connection.h"

#include <cstdlib>
#include <optional>

namespace X11Windows {

namespace {

constexpr xcb_window_t noWindow = XCB_WINDOW_NONE;

// Selection owners are often hidden windows of their own; the client's top-level window is found from
// the window itself or its ancestors.
std::optional<quint32> cardinalOfClient(xcb_window_t window, const char* name) {
    if (auto value = X11Connection::cardinalProperty(window, name))
        return value;
    // The climb costs round trips for each level, so it starts only when the window itself lacks
    // the property.
    const xcb_window_t client = clientWindow(window);
    // A client equal to the window was already asked above.
    if (client == XCB_WINDOW_NONE || client == window)
        return std::nullopt;
    return X11Connection::cardinalProperty(client, name);
}

std::optional<xcb_window_t> leaderOf(xcb_window_t window) {
    // A leader of 0 counts as missing; otherwise two windows that both hold 0 would seem to share
    // a leader.
    if (auto leader = X11Connection::windowProperty(window, "WM_CLIENT_LEADER"); leader && *leader)
        return leader;
    const xcb_window_t client = clientWindow(window);
    if (client == XCB_WINDOW_NONE || client == window)
        return std::nullopt;
    if (auto leader = X11Connection::windowProperty(client, "WM_CLIENT_LEADER"); leader && *leader)
        return leader;
    return std::nullopt;
}

} // namespace

xcb_window_t focusedWindow() {
    xcb_connection_t* c = X11Connection::connection();
    if (!c)
        return XCB_WINDOW_NONE;
    const xcb_window_t root = X11Connection::rootWindow();
    if (auto active = X11Connection::windowProperty(root, "_NET_ACTIVE_WINDOW"); active && *active)
        return *active;
    // The reply is null on failure and otherwise allocated by xcb for the caller to free.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t focus = reply ? reply->focus : noWindow;
    std::free(reply);
    // PointerRoot (1) and the root itself mean that no client window holds the focus.
    if (focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root)
        return XCB_WINDOW_NONE;
    return focus;
}

xcb_window_t clientWindow(xcb_window_t window) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c)
        return XCB_WINDOW_NONE;
    const xcb_window_t root = X11Connection::rootWindow();
    // The window itself is tested before its parent, so a top-level window returns itself. A
    // failed query makes the parent none and ends the climb, and 32 levels bound the round trips.
    for (int depth = 0; window != XCB_WINDOW_NONE && window != root && depth < 32; ++depth) {
        if (X11Connection::property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
            return window;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const xcb_window_t parent = tree ? tree->parent : noWindow;
        std::free(tree);
        window = parent;
    }
    return XCB_WINDOW_NONE;
}

bool sameApplication(xcb_window_t a, xcb_window_t b) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c || a == XCB_WINDOW_NONE || b == XCB_WINDOW_NONE)
        return false;
    // The server gives every connection its own id base under one mask; ids a client makes carry its base.
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    // With mask 0x1fffff, 0x2400003 and 0x2400017 both reduce to 0x2400000 and match, while
    // 0x2600003 reduces to 0x2600000. A mismatch settles nothing, since one program may open
    // several connections.
    if ((a & ~mask) == (b & ~mask))
        return true;
    if (const auto leaderA = leaderOf(a), leaderB = leaderOf(b); leaderA && leaderB && *leaderA == *leaderB)
        return true;
    const auto pidA = cardinalOfClient(a, "_NET_WM_PID");
    const auto pidB = cardinalOfClient(b, "_NET_WM_PID");
    // Two missing or zero process ids do not make a match.
    return pidA && pidB && *pidA != 0 && *pidA == *pidB;
}

bool focusedApplicationOwnsSelection(const char* selection) {
    xcb_connection_t* c = X11Connection::connection();
    if (!c)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, X11Connection::atom(selection)), nullptr);
    const xcb_window_t owner = reply ? reply->owner : noWindow;
    std::free(reply);
    return owner != XCB_WINDOW_NONE && sameApplication(owner, focusedWindow());
}

} // namespace X11Windows
