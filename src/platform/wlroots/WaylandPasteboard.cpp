#include "platform/wlroots/WaylandPasteboard.h"

#include "ext-data-control-v1-client-protocol.h"
#include "platform/wayland/WaylandConnection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// Both protocols carry the same messages in the same order; only the interfaces of the objects differ.
namespace {

constexpr uint32_t createDataSource = 0;
constexpr uint32_t getDataDevice = 1;
constexpr uint32_t setSelection = 0;
constexpr uint32_t setPrimarySelection = 2;
constexpr uint32_t destroyRequest = 1;
constexpr uint32_t offerRequest = 0;
constexpr uint32_t receiveRequest = 0;

struct Interfaces {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
};

Interfaces interfacesOf(WaylandConnection::DataControl protocol) {
    if (protocol == WaylandConnection::DataControl::standard)
        return {&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
                &ext_data_control_source_v1_interface};
    return {&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
            &zwlr_data_control_source_v1_interface};
}

void destroy(wl_proxy* proxy) {
    wl_proxy_marshal_flags(proxy, destroyRequest, nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
}

template <typename Listener> void listen(wl_proxy* proxy, const Listener& listener, void* data) {
    wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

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

// Qt names its own text "text/plain" alone; put back through Xwayland, that name gives its X11 clients
// no text, so the text goes under every name clients ask for.
std::optional<Pasteboard::Contents> withEveryTextType(std::optional<Pasteboard::Contents> contents) {
    const std::optional<QString> text = contents ? Pasteboard::textOf(*contents) : std::nullopt;
    if (!text)
        return contents;
    for (const QString& type : Pasteboard::textTypes()) {
        if (!std::ranges::any_of(*contents, [&](const auto& part) { return part.first == type; }))
            contents->append({type, text->toUtf8()});
    }
    return contents;
}

} // namespace

// The program's own clipboard and primary selection, served on a connection and a thread of their own,
// for as long as a reader takes: nothing here waits for the GUI thread, which may itself be waiting for a
// paste of this very data (the program's windows, through XWayland). A reader that closes early costs
// this thread a SIGPIPE it keeps blocked, and that write an EPIPE.
class WaylandPasteboard::Server {
public:
    static std::unique_ptr<Server> connect(WaylandConnection::DataControl protocol, quint32 version) {
        wl_display* display = wl_display_connect(nullptr);
        if (!display)
            return nullptr;
        auto server = std::unique_ptr<Server>(new Server(display, protocol, version));
        if (!server->device_)
            return nullptr;
        server->thread_ = std::thread([raw = server.get()] { raw->run(); });
        return server;
    }

    ~Server() {
        stopping_ = true;
        const char stop = 0;
        (void)!::write(wake_[1], &stop, 1);
        if (thread_.joinable())
            thread_.join();
        {
            std::scoped_lock lock(mutex_);
            for (const Served& served : std::as_const(sources_))
                destroy(served.proxy);
            sources_.clear();
        }
        if (device_)
            destroy(device_);
        if (manager_)
            wl_proxy_destroy(manager_);
        if (seat_)
            wl_proxy_destroy(seat_);
        if (registry_)
            wl_proxy_destroy(registry_);
        wl_display_flush(display_);
        wl_display_disconnect(display_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    // Nothing as contents clears that selection.
    void set(const std::optional<Contents>& contents, bool primary) {
        std::scoped_lock lock(mutex_);
        for (qsizetype i = sources_.size() - 1; i >= 0; --i) {
            if (sources_[i].primary == primary) {
                destroy(sources_[i].proxy);
                sources_.removeAt(i);
            }
        }
        wl_proxy* source = nullptr;
        if (contents) {
            source = wl_proxy_marshal_flags(manager_, createDataSource, interfaces_.source,
                                            wl_proxy_get_version(manager_), 0, nullptr);
            static const SourceListener listener = {&Server::send, &Server::cancelled};
            listen(source, listener, this);
            for (const auto& [type, data] : *contents)
                wl_proxy_marshal_flags(source, offerRequest, nullptr, wl_proxy_get_version(source), 0,
                                       type.toUtf8().constData());
            sources_.append(Served{source, std::make_shared<const Contents>(*contents), primary});
        }
        wl_proxy_marshal_flags(device_, primary ? setPrimarySelection : setSelection, nullptr,
                               wl_proxy_get_version(device_), 0, source);
        if (!primary)
            clipboard_ = source;
        if (contents)
            fetched_ = false;
        wl_display_flush(display_);
    }

    bool holdsPrimarySelection() const { return wl_proxy_get_version(device_) >= 2; }

    // What the program's clipboard holds while no other client has replaced it.
    std::optional<Contents> clipboard() const {
        std::scoped_lock lock(mutex_);
        for (const Served& served : sources_) {
            if (served.proxy == clipboard_)
                return *served.contents;
        }
        return std::nullopt;
    }

    bool fetched() const { return fetched_; }

private:
    struct Served {
        wl_proxy* proxy;
        std::shared_ptr<const Contents> contents;
        bool primary;
    };
    struct Transfer {
        int fd;
        QByteArray data;
        qsizetype written = 0;
    };

    Server(wl_display* display, WaylandConnection::DataControl protocol, quint32 version)
        : display_(display), interfaces_(interfacesOf(protocol)), version_(version) {
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            wake_[0] = wake_[1] = -1;
            return;
        }
        static const wl_registry_listener registryListener = {&Server::global,
                                                              [](void*, wl_registry*, uint32_t) {}};
        registry_ = reinterpret_cast<wl_proxy*>(wl_display_get_registry(display_));
        wl_registry_add_listener(reinterpret_cast<wl_registry*>(registry_), &registryListener, this);
        if (wl_display_roundtrip(display_) < 0 || !manager_ || !seat_)
            return;
        device_ = wl_proxy_marshal_flags(manager_, getDataDevice, interfaces_.device,
                                         wl_proxy_get_version(manager_), 0, nullptr, seat_);
        // This device only sets selections; each offer it is told of goes once its selection has come.
        static const auto dropOffer = [](void*, wl_proxy*, wl_proxy* offer) {
            if (offer)
                destroy(offer);
        };
        static const DeviceListener listener = {[](void*, wl_proxy*, wl_proxy*) {}, dropOffer,
                                                [](void*, wl_proxy*) {}, dropOffer};
        listen(device_, listener, this);
        wl_display_flush(display_);
    }

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<Server*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_)
            self->seat_ = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, self->interfaces_.manager->name) == 0 && !self->manager_)
            self->manager_ = static_cast<wl_proxy*>(
                wl_registry_bind(registry, name, self->interfaces_.manager, self->version_));
    }

    static void send(void* data, wl_proxy* source, const char* type, int fd) {
        auto* self = static_cast<Server*>(data);
        std::optional<QByteArray> bytes;
        {
            std::scoped_lock lock(self->mutex_);
            for (const Served& served : std::as_const(self->sources_)) {
                if (served.proxy != source)
                    continue;
                for (const auto& [offered, content] : *served.contents) {
                    if (offered == QLatin1String(type))
                        bytes = content;
                }
            }
        }
        if (!bytes) {
            ::close(fd);
            return;
        }
        self->fetched_ = true;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        self->transfers_.push_back(Transfer{fd, *bytes});
    }

    static void cancelled(void* data, wl_proxy* source) {
        auto* self = static_cast<Server*>(data);
        std::scoped_lock lock(self->mutex_);
        for (qsizetype i = 0; i < self->sources_.size(); ++i) {
            if (self->sources_[i].proxy == source) {
                self->sources_.removeAt(i);
                destroy(source);
                break;
            }
        }
        if (self->clipboard_ == source)
            self->clipboard_ = nullptr;
    }

    // Writes what the reader takes now; true once the transfer has ended, whole or not.
    static bool advance(Transfer& transfer) {
        while (transfer.written < transfer.data.size()) {
            const ssize_t n = ::write(transfer.fd, transfer.data.constData() + transfer.written,
                                      size_t(transfer.data.size() - transfer.written));
            if (n > 0)
                transfer.written += n;
            else if (n < 0 && errno == EAGAIN)
                return false;
            else if (n < 0 && errno != EINTR)
                break; // EPIPE: the reader went away
        }
        ::close(transfer.fd);
        return true;
    }

    void run() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const int displayFd = wl_display_get_fd(display_);
        while (!stopping_) {
            while (wl_display_prepare_read(display_) != 0)
                wl_display_dispatch_pending(display_);
            wl_display_flush(display_);
            std::vector<pollfd> fds{{displayFd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            for (const Transfer& transfer : transfers_)
                fds.push_back({transfer.fd, POLLOUT, 0});
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR) {
                wl_display_cancel_read(display_);
                break;
            }
            if (fds[0].revents & POLLIN) {
                if (wl_display_read_events(display_) < 0)
                    break;
            } else {
                wl_display_cancel_read(display_);
            }
            if ((fds[0].revents & (POLLERR | POLLHUP)) || wl_display_dispatch_pending(display_) < 0)
                break;
            char drained[16];
            while (::read(wake_[0], drained, sizeof drained) > 0) {
            }
            // Transfers added by this round's events are written next round, when poll finds room.
            for (size_t i = fds.size() - 1; i >= 2; --i) {
                if (fds[i].revents && advance(transfers_[i - 2]))
                    transfers_.erase(transfers_.begin() + qsizetype(i - 2));
            }
        }
        for (const Transfer& transfer : transfers_)
            ::close(transfer.fd);
        transfers_.clear();
    }

    wl_display* display_;
    Interfaces interfaces_;
    quint32 version_;
    wl_proxy* registry_ = nullptr;
    wl_proxy* seat_ = nullptr;
    wl_proxy* manager_ = nullptr;
    wl_proxy* device_ = nullptr;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> fetched_ = false;
    mutable std::mutex mutex_;
    QList<Served> sources_;           // guarded by mutex_
    wl_proxy* clipboard_ = nullptr;   // guarded by mutex_: the source that is the clipboard
    std::vector<Transfer> transfers_; // the thread's own
};

// The owner's answers for some types of one clipboard, each through a pipe of its own, read side by side
// under one deadline and one bound on their bytes together: a type left unanswered (a busy or hung owner)
// costs no more than the deadline, however many there are.
class WaylandPasteboard::PendingRead {
public:
    static constexpr int deadlineMs = 1000;
    static constexpr qsizetype largestClipboard = 64 << 20;

    PendingRead(wl_proxy* offer, const QStringList& types, WaylandConnection* connection)
        : offer_(offer), deadline_(deadlineMs) {
        for (const QString& type : types) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
                continue;
            wl_proxy_marshal_flags(offer, receiveRequest, nullptr, wl_proxy_get_version(offer), 0,
                                   type.toUtf8().constData(), fds[1]);
            ::close(fds[1]);
            parts_.push_back(Part{type, fds[0], {}, false});
        }
        connection->flush();
    }

    ~PendingRead() {
        for (Part& part : parts_)
            close(part);
    }

    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;

    wl_proxy* offer() const { return offer_; }
    bool isWhole() const { return whole_; }
    void setWhole(bool whole) { whole_ = whole; }

    // Waits on the GUI thread, for callers that cannot wait otherwise.
    void waitHere() {
        while (!finished() && !deadline_.hasExpired()) {
            std::vector<pollfd> fds;
            std::vector<size_t> open;
            for (size_t i = 0; i < parts_.size(); ++i) {
                if (parts_[i].fd >= 0) {
                    fds.push_back({parts_[i].fd, POLLIN, 0});
                    open.push_back(i);
                }
            }
            if (::poll(fds.data(), nfds_t(fds.size()), int(std::max<qint64>(deadline_.remainingTime(), 0))) <=
                0)
                continue;
            for (size_t j = 0; j < fds.size(); ++j) {
                if (fds[j].revents)
                    take(parts_[open[j]]);
            }
        }
        stop();
    }

    // Reads as the owner answers while the event loop runs; done runs once, with every type answered.
    void waitInLoop(std::function<void()> done) {
        done_ = std::move(done);
        for (Part& part : parts_) {
            if (part.fd < 0)
                continue;
            part.notifier = std::make_unique<QSocketNotifier>(part.fd, QSocketNotifier::Read);
            QObject::connect(part.notifier.get(), &QSocketNotifier::activated, part.notifier.get(),
                             [this, &part] {
                                 take(part);
                                 if (finished())
                                     end();
                             });
        }
        timer_ = new QTimer;
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { end(); });
        timer_->start(finished() ? 0 : int(std::max<qint64>(deadline_.remainingTime(), 0)));
    }

    Contents result() const {
        Contents contents;
        for (const Part& part : parts_) {
            if (part.complete)
                contents.append({part.type, part.data});
        }
        return contents;
    }

private:
    struct Part {
        QString type;
        int fd;
        QByteArray data;
        bool complete;
        std::unique_ptr<QSocketNotifier> notifier{};
    };

    bool finished() const {
        return std::ranges::none_of(parts_, [](const Part& part) { return part.fd >= 0; });
    }

    void take(Part& part) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(part.fd, buffer, sizeof buffer);
            if (n > 0) {
                bytes_ += n;
                if (bytes_ > largestClipboard) {
                    part.data.clear();
                    return close(part);
                }
                part.data.append(buffer, n);
            } else if (n == 0) {
                part.complete = true;
                return close(part);
            } else if (errno == EAGAIN) {
                return;
            } else if (errno != EINTR) {
                return close(part);
            }
        }
    }

    // Notifiers and the timer go once control has left them: the last of them may be the one running.
    static void close(Part& part) {
        if (part.notifier) {
            part.notifier->setEnabled(false);
            part.notifier.release()->deleteLater();
        }
        if (part.fd >= 0)
            ::close(part.fd);
        part.fd = -1;
    }

    void stop() {
        if (timer_) {
            timer_->stop();
            std::exchange(timer_, nullptr)->deleteLater();
        }
        for (Part& part : parts_)
            close(part);
    }

    void end() {
        stop();
        if (auto done = std::exchange(done_, nullptr))
            done(); // may delete this
    }

    wl_proxy* offer_;
    QDeadlineTimer deadline_;
    std::vector<Part> parts_;
    qsizetype bytes_ = 0;
    bool whole_ = false;
    QTimer* timer_ = nullptr;
    std::function<void()> done_;
};

WaylandPasteboard::WaylandPasteboard(WaylandConnection* connection) : connection_(connection) {
    if (!connection_ || !connection_->dataControlManager() || !connection_->seat())
        return;
    server_ = Server::connect(connection_->dataControl(), connection_->dataControlVersion());
    if (!server_)
        return;
    auto* manager = static_cast<wl_proxy*>(connection_->dataControlManager());
    const Interfaces interfaces = interfacesOf(connection_->dataControl());
    device_ = wl_proxy_marshal_flags(manager, getDataDevice, interfaces.device, wl_proxy_get_version(manager),
                                     0, nullptr, connection_->seat());
    static const DeviceListener listener = {&WaylandPasteboard::dataOffer, &WaylandPasteboard::selection,
                                            &WaylandPasteboard::finished,
                                            &WaylandPasteboard::primarySelection};
    listen(device_, listener, this);
    // The device announces the present selection right away.
    connection_->roundtrip();
}

WaylandPasteboard::~WaylandPasteboard() {
    qDeleteAll(std::exchange(reading_, {}));
    server_.reset();
    for (const Offer& offer : std::as_const(offers_))
        destroy(offer.proxy);
    if (device_) {
        destroy(device_);
        connection_->flush();
    }
}

void WaylandPasteboard::dataOffer(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    static const OfferListener listener = {&WaylandPasteboard::offerType};
    listen(offer, listener, self);
    self->offers_.append(Offer{offer, {}});
}

void WaylandPasteboard::offerType(void* data, wl_proxy* offer, const char* type) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    for (Offer& known : self->offers_) {
        if (known.proxy == offer)
            known.types.append(QString::fromUtf8(type));
    }
}

void WaylandPasteboard::selection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    if (self->selection_ && self->selection_ != offer)
        self->dropOffer(self->selection_);
    self->selection_ = offer;
    if (self->cache_ && self->cache_->offer != offer)
        self->cache_.reset();
    // Offers announced for nothing are of no more use.
    for (qsizetype i = self->offers_.size() - 1; i >= 0; --i) {
        if (self->offers_[i].proxy != offer)
            self->dropOffer(self->offers_[i].proxy);
    }
}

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

void WaylandPasteboard::dropOffer(wl_proxy* proxy) {
    for (qsizetype i = 0; i < offers_.size(); ++i) {
        if (offers_[i].proxy == proxy) {
            offers_.removeAt(i);
            break;
        }
    }
    destroy(proxy);
}

void WaylandPasteboard::refresh() const {
    connection_->dispatchFor(0);
}

std::optional<std::optional<Pasteboard::Contents>> WaylandPasteboard::answeredHere(Read what) const {
    const auto only = [what](std::optional<Contents> contents) -> std::optional<Contents> {
        if (!contents || what == Read::everything)
            return contents;
        const std::optional<QString> text = textOf(*contents);
        return text ? std::optional(Contents{{textTypes().first(), text->toUtf8()}}) : std::nullopt;
    };
    constexpr auto nothing = std::optional<std::optional<Contents>>(std::in_place);
    if (!device_)
        return nothing;
    refresh();
    // Reading the program's own data through the compositor would wait for the thread that serves it:
    // for Qt's clipboard (a copy in one of its fields) that is the GUI thread itself.
    if (auto own = server_->clipboard())
        return only(std::move(own));
    if (QGuiApplication::instance() && QGuiApplication::clipboard()->ownsClipboard())
        return only(withEveryTextType(windows_.contents()));
    if (!selection_)
        return nothing;
    if (cache_ && cache_->offer == selection_ &&
        (cache_->whole || (what == Read::text && textOf(cache_->contents))))
        return only(cache_->contents);
    return std::nullopt;
}

std::unique_ptr<WaylandPasteboard::PendingRead> WaylandPasteboard::startRead(Read what) const {
    QStringList types;
    for (const Offer& offer : offers_) {
        if (offer.proxy != selection_)
            continue;
        for (const QString& type : offer.types) {
            if (!isMetaType(type))
                types.append(type);
        }
    }
    if (what == Read::text) {
        // One text type: every other is a request the owner may be slow to answer.
        const QStringList preferred = textTypes();
        const auto best =
            std::ranges::find_if(preferred, [&](const QString& type) { return types.contains(type); });
        types = best == preferred.end() ? QStringList() : QStringList{*best};
    }
    if (types.isEmpty())
        return nullptr;
    auto read = std::make_unique<PendingRead>(selection_, types, connection_);
    read->setWhole(what == Read::everything);
    return read;
}

void WaylandPasteboard::keep(const PendingRead& read) const {
    // A clipboard that changed meanwhile is not the one read.
    if (read.offer() != selection_)
        return;
    Contents contents = read.result();
    if (cache_ && cache_->offer == selection_ && !read.isWhole()) {
        for (const auto& known : std::as_const(cache_->contents)) {
            if (!std::ranges::any_of(contents, [&](const auto& part) { return part.first == known.first; }))
                contents.append(known);
        }
    }
    cache_ = Cache{selection_, std::move(contents), read.isWhole() || (cache_ && cache_->whole)};
}

void WaylandPasteboard::read(Read what, std::function<void(std::optional<Contents>)> done) const {
    if (auto answer = answeredHere(what))
        return done(std::move(*answer));
    std::unique_ptr<PendingRead> pending = startRead(what);
    if (!pending)
        return done(std::nullopt);
    PendingRead* raw = pending.release();
    reading_.append(raw);
    raw->waitInLoop([this, raw, what, done = std::move(done)] {
        reading_.removeOne(raw);
        keep(*raw);
        std::unique_ptr<PendingRead> finished(raw);
        std::optional<Contents> result = finished->result();
        if (result->isEmpty())
            result.reset();
        if (result && what == Read::text && !textOf(*result))
            result.reset();
        done(std::move(result));
    });
}

std::optional<WaylandPasteboard::Contents> WaylandPasteboard::contents() const {
    if (auto answer = answeredHere(Read::everything))
        return *answer;
    std::unique_ptr<PendingRead> pending = startRead(Read::everything);
    if (!pending)
        return std::nullopt;
    pending->waitHere();
    keep(*pending);
    Contents contents = pending->result();
    return contents.isEmpty() ? std::nullopt : std::optional(contents);
}

std::optional<QString> WaylandPasteboard::text() const {
    if (auto answer = answeredHere(Read::text))
        return *answer ? textOf(**answer) : std::nullopt;
    std::unique_ptr<PendingRead> pending = startRead(Read::text);
    if (!pending)
        return std::nullopt;
    pending->waitHere();
    keep(*pending);
    return textOf(pending->result());
}

void WaylandPasteboard::setText(const QString& text) {
    Contents contents;
    const QByteArray utf8 = text.toUtf8();
    for (const QString& type : textTypes())
        contents.append({type, utf8});
    setContents(contents);
}

void WaylandPasteboard::setContents(const Contents& contents) {
    if (!device_)
        return;
    server_->set(contents, false);
}

void WaylandPasteboard::setPrimarySelectionText(const std::optional<QString>& text) {
    // The primary selection came with the protocol's second version.
    if (!device_ || !server_->holdsPrimarySelection())
        return;
    std::optional<Contents> contents;
    if (text) {
        contents.emplace();
        for (const QString& type : textTypes())
            contents->append({type, text->toUtf8()});
    }
    server_->set(contents, true);
}

void WaylandPasteboard::clear() {
    if (!device_)
        return;
    server_->set(std::nullopt, false);
}

bool WaylandPasteboard::textWasFetched() const {
    return server_ && server_->fetched();
}
