/*
 * Fetches another client's clipboard over a private xcb connection, one worker thread per read.
 * The worker runs a ClipboardSession, which first asks the owner for its TARGETS list, picks the
 * wanted types from it, then requests them together and collects the answers in an event loop
 * until each is settled or the deadline passes. The result is posted back to context_'s thread,
 * where the finished worker is joined and done is called. One deadline and one byte count span
 * both rounds of a session.
 */
#include "platform/linux/X11ClipboardReader.h"

#include <QByteArray>
#include <QMetaObject>
#include <QStringList>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Bounds the atoms the reader ever interns for its properties: the server keeps every atom until it ends.
constexpr int maxClipboardTargets = 64;

using ClipboardClock = std::chrono::steady_clock;

// xcb hands out replies from malloc, so they are released with free rather than delete.
template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> XcbReply<Reply> owned(Reply* reply) {
    return XcbReply<Reply>(reply, &std::free);
}

// One requested type and its answer. It starts as asked; a plain answer makes it done, an INCR
// answer makes it incremental until an empty part ends it, and a refusal, a failed read or too
// many bytes make it dropped. Only done and dropped are final, which is what pending() waits for.
struct ClipboardTransfer {
    enum class State { asked, incremental, done, dropped };
    ClipboardTransfer(QString name, xcb_atom_t asked, xcb_atom_t into)
        : type(std::move(name)), target(asked), property(into) {}
    QString type;
    xcb_atom_t target;
    xcb_atom_t property;
    State state = State::asked;
    QByteArray data;
};

class ClipboardSession {
public:
    // The deadline is fixed here, so the time spent on connecting and on the TARGETS round comes
    // off the time left for the data.
    explicit ClipboardSession(X11ClipboardReader::Limits limits)
        : limits_(limits), end_(ClipboardClock::now() + limits.deadline) {}

    ~ClipboardSession() {
        if (!connection_)
            return;
        if (window_ != XCB_WINDOW_NONE)
            xcb_destroy_window(connection_, window_);
        // Needed after a failed connect too: xcb_connect returns an object even then, and it must
        // be disconnected to be released.
        xcb_disconnect(connection_);
    }

    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;

    std::optional<Pasteboard::Contents> read(Pasteboard::Read what) {
        if (!open())
            return std::nullopt;
        const xcb_atom_t clipboard = intern("CLIPBOARD");
        selection_ = clipboard;
        auto owner = owned(xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, clipboard), nullptr));
        if (!owner || owner->owner == XCB_WINDOW_NONE)
            return std::nullopt;

        transfers_.emplace_back("TARGETS", intern("TARGETS"), propertyAtom(0));
        ask(transfers_.back());
        run();
        // Without the target list there is nothing to choose from, so a refusal or a timeout here
        // ends the whole read.
        if (transfers_.front().state != ClipboardTransfer::State::done)
            return std::nullopt;
        const QStringList types = wanted(offered(transfers_.front().data), what);
        // The list's transfer must go before the second round, which uses property 0 again. Its
        // bytes stay counted in used_.
        transfers_.clear();
        if (types.isEmpty())
            return std::nullopt;
        for (qsizetype i = 0; i < types.size(); ++i)
            transfers_.emplace_back(types[i], intern(types[i].toUtf8().constData()), propertyAtom(int(i)));
        for (const ClipboardTransfer& transfer : transfers_)
            ask(transfer);
        run();

        Pasteboard::Contents contents;
        for (const ClipboardTransfer& transfer : transfers_) {
            // A transfer cut off by the deadline is still asked or incremental, so a half-received
            // value is left out instead of being passed on as whole.
            if (transfer.state != ClipboardTransfer::State::done || transfer.data.isEmpty())
                continue;
            if (what == Pasteboard::Read::everything) {
                contents.append({transfer.type, transfer.data});
            } else {
                // STRING is Latin-1; every other text type is UTF-8.
                const QString text = transfer.type == QLatin1String("STRING")
                                         ? QString::fromLatin1(transfer.data)
                                         : QString::fromUtf8(transfer.data);
                // Whatever text type was answered, the caller gets UTF-8 under one name: the
                // Latin-1 byte E9 from STRING becomes C3 A9.
                contents.append({Pasteboard::textTypes().first(), text.toUtf8()});
            }
        }
        if (contents.isEmpty())
            return std::nullopt;
        return contents;
    }

private:
    bool open() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        if (!screens.rem)
            return false;
        window_ = xcb_generate_id(connection_);
        // Property events are what announce each further part of an incremental answer; without
        // this mask such a transfer would stall until the deadline.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The window is never mapped. It exists to be the requestor and to carry the properties
        // that the owner writes.
        xcb_create_window(connection_, 0, window_, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        return true;
    }

    // Creates the atom if the server lacks it, and waits for the reply, so each call costs a round
    // trip. A failed request gives XCB_ATOM_NONE.
    xcb_atom_t intern(const char* name) {
        auto reply = owned(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Names depend on the index alone, so later reads reuse the same atoms instead of adding new
    // ones to the server. Sessions do not collide, as each writes to its own window.
    xcb_atom_t propertyAtom(int index) {
        return intern(QByteArray("CORVELLAN_CLIPBOARD_" + QByteArray::number(index)).constData());
    }

    void ask(const ClipboardTransfer& transfer) {
        // Clears anything left in the property, so that what is read later can only be the answer
        // to this request.
        xcb_delete_property(connection_, window_, transfer.property);
        xcb_convert_selection(connection_, window_, selection_, transfer.target, transfer.property,
                              XCB_CURRENT_TIME);
    }

    // The names of the offered targets, each once.
    QStringList offered(const QByteArray& targets) {
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        // The list is an array of 4-byte atoms in this client's byte order; a trailing fragment is
        // ignored, so 10 bytes yield two atoms.
        for (qsizetype at = 0; at + 4 <= targets.size(); at += 4) {
            xcb_atom_t atom;
            std::memcpy(&atom, targets.constData() + at, sizeof atom);
            // All name requests go out before the first reply is awaited, so a long list costs
            // about one round trip rather than one per target.
            cookies.push_back(xcb_get_atom_name(connection_, atom));
        }
        QStringList names;
        for (const xcb_get_atom_name_cookie_t cookie : cookies) {
            auto reply = owned(xcb_get_atom_name_reply(connection_, cookie, nullptr));
            if (!reply)
                continue;
            const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                     xcb_get_atom_name_name_length(reply.get()));
            if (!names.contains(name))
                names.append(name);
        }
        return names;
    }

    static QStringList wanted(const QStringList& offered, Pasteboard::Read what) {
        QStringList types;
        // Goes through textTypes() rather than the offer, so the order of preference is the
        // program's and not the owner's; a text read then takes just the first match.
        for (const QString& type : Pasteboard::textTypes()) {
            if (offered.contains(type))
                types.append(type);
        }
        if (what == Pasteboard::Read::text)
            return types.mid(0, 1);
        for (const QString& type : offered) {
            // Qt's own names for an image it converts stand for types the owner offers itself.
            if (!types.contains(type) && !Pasteboard::isMetaType(type) &&
                !type.startsWith(QLatin1String("application/x-qt-")))
                types.append(type);
        }
        return types.mid(0, maxClipboardTargets);
    }

    bool pending() const {
        return std::ranges::any_of(transfers_, [](const ClipboardTransfer& transfer) {
            return transfer.state == ClipboardTransfer::State::asked ||
                   transfer.state == ClipboardTransfer::State::incremental;
        });
    }

    // Handles events until no transfer is pending, the connection fails or the time is up. It
    // reports nothing itself: callers look at each transfer's state.
    void run() {
        xcb_flush(connection_);
        while (pending()) {
            // Must come before poll(): waiting for a reply in take() can make xcb read events into
            // its own queue, and the descriptor would not show those as readable.
            xcb_generic_event_t* event = xcb_poll_for_event(connection_);
            if (!event) {
                if (xcb_connection_has_error(connection_))
                    return;
                // With 1000 ms allowed and 300 ms gone, poll() waits at most 700 ms. The cast
                // rounds towards zero, so less than 1 ms left ends the loop.
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(end_ - ClipboardClock::now());
                if (left.count() <= 0)
                    return;
                pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
                ::poll(&descriptor, 1, int(left.count()));
                continue;
            }
            handle(event);
            std::free(event);
            // Sends requests that handle() only queued, such as the delete of an oversized
            // property, before the loop may sleep.
            xcb_flush(connection_);
        }
    }

    void handle(const xcb_generic_event_t* event) {
        // The top bit marks events sent by another client. Owners deliver SelectionNotify that
        // way, so without the mask the case would not match.
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            if (notify->requestor != window_ || notify->selection != selection_)
                return;
            for (ClipboardTransfer& transfer : transfers_) {
                // Answers may come in any order, so they are matched by target and not by
                // position.
                if (transfer.state != ClipboardTransfer::State::asked || transfer.target != notify->target)
                    continue;
                if (notify->property == XCB_ATOM_NONE)
                    transfer.state = ClipboardTransfer::State::dropped; // refused
                else
                    take(transfer, true);
                return;
            }
            return;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            // Deleting a property raises this event as well; only a new value means there is data
            // to read.
            if (change->window != window_ || change->state != XCB_PROPERTY_NEW_VALUE)
                return;
            for (ClipboardTransfer& transfer : transfers_) {
                // A property written while its transfer is still asked is ignored here, since the
                // SelectionNotify that follows makes take() read it.
                if (transfer.state == ClipboardTransfer::State::incremental &&
                    transfer.property == change->atom) {
                    take(transfer, false);
                    return;
                }
            }
            return;
        }
        default:
            return;
        }
    }

    // Reads the transfer's property (the whole answer, or the next part of an incremental one) and deletes
    // it, which asks an incremental owner for the next part.
    void take(ClipboardTransfer& transfer, bool first) {
        const qint64 room = limits_.maxBytes - used_;
        // The request counts 4-byte units and asks for slightly more than fits. With 10 bytes of
        // room it asks for 10 / 4 + 1 = 3 units, 12 bytes, so an 11-byte value arrives whole and
        // is caught by length > room.
        const auto longs = uint32_t(std::min<qint64>(room / 4 + 1, UINT32_MAX));
        auto reply = owned(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, transfer.property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
            nullptr));
        if (!reply) {
            transfer.state = ClipboardTransfer::State::dropped;
            return;
        }
        // INCR announces that the value will come in parts. Its content is no data, and the delete
        // made by the read above tells the owner to begin.
        if (first && reply->type == intern("INCR")) {
            transfer.state = ClipboardTransfer::State::incremental;
            return;
        }
        const int length = xcb_get_property_value_length(reply.get());
        // The server deletes a property on read only when nothing of it remains, hence the
        // explicit delete when bytes_after is not zero.
        if (reply->bytes_after > 0 || length > room) {
            // Past the bound: dropped, and the part left behind deleted all the same.
            xcb_delete_property(connection_, window_, transfer.property);
            transfer.state = ClipboardTransfer::State::dropped;
            // Gives back the bytes of the parts already received, so one oversized type does not
            // use up the room of the others.
            used_ -= transfer.data.size();
            transfer.data.clear();
            return;
        }
        // An empty part ends an incremental value. An empty first answer passes on to the code
        // below and becomes done with no data, which read() skips.
        if (length == 0 && transfer.state == ClipboardTransfer::State::incremental) {
            transfer.state = ClipboardTransfer::State::done;
            return;
        }
        transfer.data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        used_ += length;
        if (transfer.state == ClipboardTransfer::State::asked)
            transfer.state = ClipboardTransfer::State::done;
    }

    X11ClipboardReader::Limits limits_;
    ClipboardClock::time_point end_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    std::vector<ClipboardTransfer> transfers_;
    qint64 used_ = 0;
};

} // namespace

// The context belongs to the thread that constructs the reader, which is why queued answers run
// there.
X11ClipboardReader::X11ClipboardReader() : context_(std::make_unique<QObject>()) {}

// The joins come first because a running worker still posts to context_, and destroying a joinable
// std::thread would terminate the program. Answers already queued go with the context.
X11ClipboardReader::~X11ClipboardReader() {
    for (auto& [id, thread] : threads_)
        thread.join();
    threads_.clear();
}

std::optional<Pasteboard::Contents> X11ClipboardReader::readNow(Pasteboard::Read what, Limits limits) {
    ClipboardSession session(limits);
    return session.read(what);
}

// Each read gets an id under which its thread stays in threads_ until the answer is delivered. The
// worker itself does not touch the map; the insertion here and the removal in the queued call are
// meant for the same thread, as the map has no lock.
void X11ClipboardReader::read(Pasteboard::Read what,
                              std::function<void(std::optional<Pasteboard::Contents>)> done, Limits limits) {
    const int id = nextThread_++;
    QObject* context = context_.get();
    threads_.emplace(id, std::thread([this, id, context, what, limits, done = std::move(done)]() mutable {
                         std::optional<Pasteboard::Contents> contents = readNow(what, limits);
                         // The reader joins its threads before the context goes, so it is still here.
                         QMetaObject::invokeMethod(
                             context,
                             [this, id, done = std::move(done), contents = std::move(contents)]() mutable {
                                 if (auto it = threads_.find(id); it != threads_.end()) {
                                     // Returns almost at once, since posting this call was the
                                     // worker's last step.
                                     it->second.join();
                                     threads_.erase(it);
                                 }
                                 // Called after the map entry is gone, so done may start another
                                 // read.
                                 done(std::move(contents));
                             },
                             Qt::QueuedConnection);
                     }));
}
