// The X11 mode of clipboard-owner: owns CLIPBOARD on a window of its own and answers each request as the
// types say. Data larger than a request may carry goes over INCR, in parts of 1 MiB.
#include "X11Owner.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t incrementalPart = 1024 * 1024;

// Waits for a server round trip on each name. The 0 (only_if_exists) makes the server create an
// unknown atom; a missing reply becomes XCB_ATOM_NONE. The reply belongs to the caller, and free
// accepts null.
xcb_atom_t intern(xcb_connection_t* c, const std::string& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// An incremental transfer under way: the requestor's property and what is still to be written.
struct Sending {
    // Borrowed from the types map in runX11Owner, whose nodes stay in place and which no longer
    // changes once requests are served.
    const std::string* data;
    size_t written = 0;
    // Set when the empty part is written; the entry stays until the requestor has deleted that
    // part too.
    bool finished = false;
};

// "+N" stands for N bytes of 'x'.
std::string expand(const std::string& data) {
    // "+5" becomes "xxxxx"; a lone "+" stays as it is, and "+abc" gives an empty string because
    // strtoul returns 0.
    if (data.size() > 1 && data[0] == '+')
        return std::string(std::strtoul(data.c_str() + 1, nullptr, 10), 'x');
    return data;
}

// Tells the requestor that its request is settled. A property of XCB_ATOM_NONE means refusal; the
// other fields repeat the request so that the requestor can match the answer to it.
void notify(xcb_connection_t* c, const xcb_selection_request_event_t* request, xcb_atom_t property) {
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request->time;
    event.requestor = request->requestor;
    event.selection = request->selection;
    event.target = request->target;
    event.property = property;
    // With an empty event mask the server delivers the event to the client that created the
    // requestor window.
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

} // namespace

bool waitForDisplayOrInput(int display) {
    for (;;) {
        pollfd fds[2] = {{display, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Blocks without a timeout. A failed poll, which includes one interrupted by a signal,
        // ends the wait like closed input.
        if (poll(fds, 2, -1) < 0)
            return false;
        if (fds[1].revents) {
            char buffer[64];
            // What arrives is thrown away, but it has to be read or poll would return at once
            // again. Zero bytes means the input has closed, and this is checked before the
            // display, so closing wins when both are ready.
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return false;
        }
        if (fds[0].revents)
            return true;
    }
}

// Returns 1 when there is no display or the clipboard cannot be owned, and 0 after serving, also
// when the connection breaks later.
int runX11Owner(const std::vector<std::pair<std::string, std::string>>& given) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect does not return null on failure; the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "clipboard-owner: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // This window is not mapped: it exists to own the selection and to receive the events about
    // it.
    xcb_create_window(c, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t incr = intern(c, "INCR");
    std::map<xcb_atom_t, std::string> types; // "-" is never answered
    std::vector<xcb_atom_t> offered{targets};
    for (const auto& [type, data] : given) {
        const xcb_atom_t atom = intern(c, type);
        // A type given twice keeps the later data, though its atom is listed twice in TARGETS.
        types[atom] = expand(data);
        offered.push_back(atom);
    }
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    // Setting the owner has no reply, so the server is asked who holds the selection now.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owns = owner && owner->owner == window;
    std::free(owner);
    if (!owns) {
        std::fprintf(stderr, "clipboard-owner: could not own the clipboard\n");
        return 1;
    }
    std::printf("ready\n");
    // Output into a pipe is buffered, so without the flush a waiting parent would not see the
    // line.
    std::fflush(stdout);

    // The limit counts units of 4 bytes, and half is left free for the request's own header: 65535
    // units give 131070 bytes.
    const uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 / 2;
    // Keyed by window and property, so one requestor can have several transfers under way.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Sending> sending;
    for (bool running = true; running;) {
        // Answers are merely queued until here; blocking without a flush would leave the requestor
        // waiting.
        xcb_flush(c);
        if (!waitForDisplayOrInput(xcb_get_file_descriptor(c)))
            break;
        // Takes every queued event before waiting again, since poll cannot see events that xcb has
        // already read from the descriptor.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The mask drops the bit that marks events sent by another client.
            switch (event->response_type & 0x7f) {
            case XCB_SELECTION_CLEAR:
                running = false;
                break;
            case XCB_SELECTION_REQUEST: {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                if (request->target == targets) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        XCB_ATOM_ATOM, 32, uint32_t(offered.size()), offered.data());
                    notify(c, request, request->property);
                    break;
                }
                const auto type = types.find(request->target);
                if (type == types.end()) {
                    notify(c, request, XCB_ATOM_NONE);
                    break;
                }
                if (type->second == "-")
                    break;
                const std::string& data = type->second;
                if (data.size() <= maxBytes) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                        request->target, 8, uint32_t(data.size()), data.data());
                } else {
                    const uint32_t size = uint32_t(data.size());
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    // Selected before the property is written and announced, so that the
                    // requestor's first deletion cannot be missed. Event masks are kept per
                    // client, so the requestor's own stays as it was.
                    xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &mask);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, incr,
                                        32, 1, &size);
                    sending[{request->requestor, request->property}] = Sending{&data};
                }
                notify(c, request, request->property);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                const auto it = sending.find({change->window, change->atom});
                // Our own writes to the property arrive here as new values. A deletion is the sign
                // that the requestor has taken the last part and wants the next.
                if (change->state != XCB_PROPERTY_DELETE || it == sending.end())
                    break;
                Sending& transfer = it->second;
                if (transfer.finished) {
                    sending.erase(it);
                    break;
                }
                // Data of 2.5 MiB goes out as 1, 1 and 0.5 MiB, then as an empty part.
                const size_t part = std::min(incrementalPart, transfer.data->size() - transfer.written);
                // The last, empty part ends the transfer.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, change->window, change->atom, XCB_ATOM_STRING,
                                    8, uint32_t(part), transfer.data->data() + transfer.written);
                transfer.written += part;
                transfer.finished = part == 0;
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
        // A broken connection yields no more events while its descriptor keeps waking poll, so the
        // loop must end here.
        if (xcb_connection_has_error(c))
            break;
    }
    xcb_disconnect(c);
    return 0;
}
