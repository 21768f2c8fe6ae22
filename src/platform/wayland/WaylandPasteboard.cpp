/*
 * Reads and sets the clipboard with data-control requests sent through generic wl_proxy calls, so
 * one code path serves both protocols. The compositor's events arrive in the static callbacks
 * while the connection dispatches, and these keep offers_, selection_ and source_ current. Reading
 * first refreshes that state, then pulls each offered type through a pipe. Setting only announces
 * types: the bytes stay in source_ or primaryText_ until a reader asks and send writes them. A
 * null device_ means no data control is available, and the setters then do nothing.
 */
#include "platform/wayland/WaylandPasteboard.h"

#include "ext-data-control-v1-client-protocol.h"
#include "platform/wayland/WaylandConnection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QDeadlineTimer>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

// Both protocols carry the same messages in the same order; only the interfaces of the objects differ.
namespace {

// Opcodes are positions in an interface's own request list, so the numbers repeat: the first two
// belong to the manager, the selection requests to the device, offerRequest to a source and
// receiveRequest to an offer. destroyRequest fits devices, sources and offers but not the manager,
// where 1 is getDataDevice.
constexpr uint32_t createDataSource = 0;
constexpr uint32_t getDataDevice = 1;
constexpr uint32_t setSelection = 0;
constexpr uint32_t setPrimarySelection = 2;
constexpr uint32_t destroyRequest = 1;
constexpr uint32_t offerRequest = 0;
constexpr uint32_t receiveRequest = 0;

constexpr int readWaitMs = 1000;
constexpr int writeWaitMs = 1000;
// 64 MiB for one type. The size is tested before each read, so data can pass the limit by up to
// one buffer; such a type is then given up.
constexpr qsizetype largestType = 64 << 20;

struct Interfaces {
    const wl_interface* device;
    const wl_interface* source;
};

Interfaces interfacesOf(WaylandConnection::DataControl protocol) {
    if (protocol == WaylandConnection::DataControl::standard)
        return {&ext_data_control_device_v1_interface, &ext_data_control_source_v1_interface};
    return {&zwlr_data_control_device_v1_interface, &zwlr_data_control_source_v1_interface};
}

// Sends the destroy request and frees the client's proxy in one call, so the pointer must not be
// used afterwards.
void destroy(wl_proxy* proxy) {
    wl_proxy_marshal_flags(proxy, destroyRequest, nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
}

// libwayland treats a listener as an array of function pointers indexed by event opcode, so the
// members must keep the protocol's event order.
struct DeviceListener {
    void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
    void (*selection)(void*, wl_proxy*, wl_proxy*);
    void (*finished)(void*, wl_proxy*);
    void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
};
struct OfferListener {
    void (*offer)(void*, wl_proxy*, const char*);
};
struct SourceListener {
    void (*send)(void*, wl_proxy*, const char*, int);
    void (*cancelled)(void*, wl_proxy*);
};

} // namespace

// device_ stays null when the connection, the manager or the seat is missing.
WaylandPasteboard::WaylandPasteboard(WaylandConnection* connection) : connection_(connection) {
    if (!connection_ || !connection_->dataControlManager() || !connection_->seat())
        return;
    auto* manager = static_cast<wl_proxy*>(connection_->dataControlManager());
    const Interfaces interfaces = interfacesOf(connection_->dataControl());
    // The first null stands for the new object's id, which libwayland fills in; the seat is the
    // request's real argument.
    device_ = wl_proxy_marshal_flags(manager, getDataDevice, interfaces.device, wl_proxy_get_version(manager),
                                     0, nullptr, connection_->seat());
    // Static because libwayland keeps the pointer, not a copy of the table.
    static const DeviceListener listener = {&WaylandPasteboard::dataOffer, &WaylandPasteboard::selection,
                                            &WaylandPasteboard::finished,
                                            &WaylandPasteboard::primarySelection};
    // Must come before the roundtrip: events for an object without a listener are dropped.
    wl_proxy_add_listener(device_, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(&listener)),
                          this);
    // The device announces the present selection right away.
    connection_->roundtrip();
}

WaylandPasteboard::~WaylandPasteboard() {
    dropSource();
    if (primarySource_)
        destroy(primarySource_);
    for (const Offer& offer : std::as_const(offers_))
        destroy(offer.proxy);
    // device_ is only ever set with a connection present, so this test also guards the flush. The
    // connection has to outlive this object.
    if (device_) {
        destroy(device_);
        connection_->flush();
    }
}

// First event of a new offer: its types follow through offerType, then selection or
// primarySelection tells its use. The listener has to be attached here, before those type events
// are dispatched.
void WaylandPasteboard::dataOffer(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    static const OfferListener listener = {&WaylandPasteboard::offerType};
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(&listener)),
                          self);
    self->offers_.append(Offer{offer, {}});
}

void WaylandPasteboard::offerType(void* data, wl_proxy* offer, const char* type) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    for (Offer& known : self->offers_) {
        if (known.proxy == offer)
            known.types.append(QString::fromUtf8(type));
    }
}

// A null offer means the clipboard is empty; the loop then drops every offer.
void WaylandPasteboard::selection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    if (self->selection_ && self->selection_ != offer)
        self->dropOffer(self->selection_);
    self->selection_ = offer;
    // Offers announced for nothing are of no more use.
    for (qsizetype i = self->offers_.size() - 1; i >= 0; --i) {
        // Counting down keeps the indices still to be visited valid while dropOffer removes
        // entries.
        if (self->offers_[i].proxy != offer)
            self->dropOffer(self->offers_[i].proxy);
    }
}

// The offer is destroyed unread, unless it is the clipboard's too, which selection_ still needs.
void WaylandPasteboard::primarySelection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    if (offer && offer != self->selection_)
        self->dropOffer(offer);
}

void WaylandPasteboard::finished(void* data, wl_proxy*) {
    // The seat went away: the device is of no more use.
    auto* self = static_cast<WaylandPasteboard*>(data);
    destroy(self->device_);
    self->device_ = nullptr;
}

// Does not clear selection_, so a caller that drops that offer must set selection_ anew.
void WaylandPasteboard::dropOffer(wl_proxy* proxy) {
    for (qsizetype i = 0; i < offers_.size(); ++i) {
        if (offers_[i].proxy == proxy) {
            offers_.removeAt(i);
            break;
        }
    }
    destroy(proxy);
}

// Answers one read request for either source. The descriptor belongs to this callback and has to
// be closed on the way out, since the reader takes the end of file as the end of the content. A
// type that was not offered gets an empty answer. It runs inside dispatching, so a slow reader
// holds that thread for up to writeWaitMs.
void WaylandPasteboard::send(void* data, wl_proxy* source, const char* type, int fd) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    QByteArray bytes = source == self->primarySource_ ? self->primaryText_ : QByteArray();
    for (const auto& [offered, content] : std::as_const(self->source_.contents)) {
        if (source == self->source_.proxy && offered == QLatin1String(type))
            bytes = content;
    }
    // Set before writing and for both sources: the request itself counts, not a completed
    // transfer.
    self->fetched_ = true;
    // The reader may be slow; a reader that stops reading is left after a while.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const QDeadlineTimer deadline(writeWaitMs);
    qsizetype written = 0;
    while (written < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            // A pipe may take only part: if 65536 of 100000 bytes fit, the next write starts at
            // byte 65536.
            written += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, int(deadline.remainingTime()));
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    ::close(fd);
}

// Arrives when another client takes the selection over. The members are cleared before the proxy
// is destroyed, and only where they still name this source.
void WaylandPasteboard::cancelled(void* data, wl_proxy* source) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    if (self->source_.proxy == source) {
        self->source_ = {};
        self->ownsSelection_ = false;
    }
    if (self->primarySource_ == source)
        self->primarySource_ = nullptr;
    destroy(source);
}

// Leaves lastRead_ alone, so the user's earlier clipboard can still be put back.
void WaylandPasteboard::dropSource() {
    if (!source_.proxy)
        return;
    destroy(source_.proxy);
    source_ = {};
    ownsSelection_ = false;
}

// The callbacks reach this object through the listener's data pointer, so selection_ and
// ownsSelection_ can change even though the method is const.
void WaylandPasteboard::refresh() const {
    connection_->dispatchFor(0);
}

// Needs a non-null selection_. The time limit is per type, so contents may take up to ten seconds
// for ten types that never answer. An empty array is a complete answer; nothing means failure.
std::optional<QByteArray> WaylandPasteboard::receive(const QString& type) const {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return std::nullopt;
    // libwayland duplicates the descriptor for sending, so the local write end can be closed at
    // once. It has to be, or read would never report the end of file.
    wl_proxy_marshal_flags(selection_, receiveRequest, nullptr, wl_proxy_get_version(selection_), 0,
                           type.toUtf8().constData(), fds[1]);
    ::close(fds[1]);
    connection_->flush();
    QByteArray data;
    const QDeadlineTimer deadline(readWaitMs);
    bool complete = false;
    while (!deadline.hasExpired() && data.size() <= largestType) {
        char buffer[65536];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, n);
        } else if (n == 0) {
            // Only the end of file proves the content whole; anything cut short by the deadline is
            // discarded.
            complete = true;
            break;
        } else if (errno == EAGAIN) {
            pollfd ready{fds[0], POLLIN, 0};
            ::poll(&ready, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    if (!complete)
        return std::nullopt;
    return data;
}

std::optional<WaylandPasteboard::Contents> WaylandPasteboard::contents() const {
    if (!device_)
        return std::nullopt;
    refresh();
    // The program's own text is answered here: reading it through the compositor would wait for this
    // very thread to write it.
    if (ownsSelection_)
        return source_.contents;
    if (!selection_)
        return std::nullopt;
    QStringList types;
    for (const Offer& offer : offers_) {
        if (offer.proxy == selection_)
            types = offer.types;
    }
    Contents contents;
    for (const QString& type : std::as_const(types)) {
        if (isMetaType(type))
            continue;
        // A type that fails to read is left out, and the others are still returned.
        if (auto data = receive(type))
            contents.append({type, *data});
    }
    if (contents.isEmpty())
        return std::nullopt;
    return contents;
}

std::optional<QString> WaylandPasteboard::text() const {
    // Returning here keeps lastRead_ as it was, so reading the program's own text does not replace
    // the user's clipboard.
    if (ownsSelection_)
        return textOf(source_.contents);
    lastRead_ = contents();
    return lastRead_ ? textOf(*lastRead_) : std::nullopt;
}

void WaylandPasteboard::setText(const QString& text) {
    // After text() read "a" with its HTML form, setText("b") offers plain text, and a later
    // setText("a") matches here and offers the HTML again. A last read without text never matches.
    if (lastRead_ && textOf(*lastRead_) == text) {
        setContents(*lastRead_);
        return;
    }
    Contents contents;
    const QByteArray utf8 = text.toUtf8();
    for (const QString& type : textTypes())
        contents.append({type, utf8});
    setContents(contents);
}

void WaylandPasteboard::setContents(const Contents& contents) {
    if (!device_)
        return;
    dropSource();
    QStringList types;
    for (const auto& [type, data] : contents)
        types.append(type);
    // The types have to be offered before the source becomes the selection; offering afterwards is
    // a protocol error.
    wl_proxy* source = makeSource(types);
    wl_proxy_marshal_flags(device_, setSelection, nullptr, wl_proxy_get_version(device_), 0, source);
    source_ = Source{source, contents};
    ownsSelection_ = true;
    // One flag serves the clipboard and the primary selection, so setting either starts the count
    // anew.
    fetched_ = false;
    connection_->flush();
}

wl_proxy* WaylandPasteboard::makeSource(const QStringList& types) {
    auto* manager = static_cast<wl_proxy*>(connection_->dataControlManager());
    wl_proxy* source =
        wl_proxy_marshal_flags(manager, createDataSource, interfacesOf(connection_->dataControl()).source,
                               wl_proxy_get_version(manager), 0, nullptr);
    static const SourceListener listener = {&WaylandPasteboard::send, &WaylandPasteboard::cancelled};
    wl_proxy_add_listener(source, reinterpret_cast<void (**)(void)>(const_cast<SourceListener*>(&listener)),
                          this);
    for (const QString& type : types)
        wl_proxy_marshal_flags(source, offerRequest, nullptr, wl_proxy_get_version(source), 0,
                               type.toUtf8().constData());
    return source;
}

// No text takes the primary selection away: primarySource_ is then null, and the request carries
// no source. fetched_ keeps its value in that case.
void WaylandPasteboard::setPrimarySelectionText(const std::optional<QString>& text) {
    // The primary selection came with the protocol's second version.
    if (!device_ || wl_proxy_get_version(device_) < 2)
        return;
    if (primarySource_) {
        destroy(primarySource_);
        primarySource_ = nullptr;
    }
    primaryText_.clear();
    if (text) {
        primaryText_ = text->toUtf8();
        primarySource_ = makeSource(textTypes());
        fetched_ = false;
    }
    wl_proxy_marshal_flags(device_, setPrimarySelection, nullptr, wl_proxy_get_version(device_), 0,
                           primarySource_);
    connection_->flush();
}

// Empties the clipboard even when another client owns it.
void WaylandPasteboard::clear() {
    if (!device_)
        return;
    dropSource();
    wl_proxy_marshal_flags(device_, setSelection, nullptr, wl_proxy_get_version(device_), 0, nullptr);
    connection_->flush();
}

bool WaylandPasteboard::textWasFetched() const {
    // Read requests come as events, so one still waiting is answered and counted here first.
    if (device_)
        refresh();
    return fetched_;
}
