/*
 * Serves selection contents to other Wayland clients over a private display connection. The
 * creating thread binds the globals and the device; a worker thread then polls the display, a wake
 * pipe and one descriptor for each running transfer. set() publishes a source, and when a client
 * asks for its data, send() copies the matching bytes into a Transfer that run() writes out as the
 * reader makes room. mutex_ covers sources_ and clipboard_, which callers and the worker share.
 * The worker has to be joined before any proxy is destroyed.
 */
#include "platform/wlroots/WaylandPasteboardServer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

std::unique_ptr<WaylandPasteboard::Server>
WaylandPasteboard::Server::connect(WaylandConnection::DataControl protocol, quint32 version) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    // The constructor reports failure by leaving device_ null; dropping the object then runs the
    // destructor, which skips the proxies that were not created.
    auto server = std::unique_ptr<Server>(new Server(display, protocol, version));
    if (!server->device_)
        return nullptr;
    // The worker starts only after the constructor's round trip, so the two do not compete for the
    // same event queue. The raw pointer stays valid because the destructor joins the thread.
    server->thread_ = std::thread([raw = server.get()] { raw->run(); });
    return server;
}

WaylandPasteboard::Server::~Server() {
    // Set before the byte is written: a worker woken first could drain the pipe, still read false
    // here and go back to a poll without timeout.
    stopping_ = true;
    const char stop = 0;
    (void)!::write(wake_[1], &stop, 1);
    if (thread_.joinable())
        thread_.join();
    {
        std::scoped_lock lock(mutex_);
        for (const Served& served : std::as_const(sources_))
            DataControl::destroy(served.proxy);
        sources_.clear();
    }
    if (device_)
        DataControl::destroy(device_);
    if (manager_)
        wl_proxy_destroy(manager_);
    if (seat_)
        wl_proxy_destroy(seat_);
    if (registry_)
        wl_proxy_destroy(registry_);
    // Requests still in the buffer go out before the connection closes.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void WaylandPasteboard::Server::set(const std::optional<Contents>& contents, bool primary) {
    std::scoped_lock lock(mutex_);
    // Drops the previous source of this selection and leaves the other one alone. Walking
    // backwards keeps removeAt() from shifting entries not yet visited. Transfers already running
    // have their own bytes and carry on.
    for (qsizetype i = sources_.size() - 1; i >= 0; --i) {
        if (sources_[i].primary == primary) {
            DataControl::destroy(sources_[i].proxy);
            sources_.removeAt(i);
        }
    }
    // Stays null when there are no contents, and setting a null source is what clears the
    // selection.
    wl_proxy* source = nullptr;
    if (contents) {
        source = wl_proxy_marshal_flags(manager_, DataControl::createDataSource, interfaces_.source,
                                        wl_proxy_get_version(manager_), 0, nullptr);
        static const DataControl::SourceListener listener = {&Server::send, &Server::cancelled};
        DataControl::listen(source, listener, this);
        // The types have to be offered before the source becomes a selection.
        for (const auto& [type, data] : *contents)
            wl_proxy_marshal_flags(source, DataControl::offerRequest, nullptr, wl_proxy_get_version(source),
                                   0, type.toUtf8().constData());
        sources_.append(Served{source, std::make_shared<const Contents>(*contents), primary});
    }
    wl_proxy_marshal_flags(device_, primary ? DataControl::setPrimarySelection : DataControl::setSelection,
                           nullptr, wl_proxy_get_version(device_), 0, source);
    if (!primary)
        clipboard_ = source;
    // New contents for either selection start as not fetched; clearing a selection leaves the flag
    // as it was.
    if (contents)
        fetched_ = false;
    // The worker may be asleep in poll, waiting only for input on the display, so the requests
    // have to be sent from here.
    wl_display_flush(display_);
}

std::optional<Pasteboard::Contents> WaylandPasteboard::Server::clipboard() const {
    std::scoped_lock lock(mutex_);
    // The match is by proxy, because cancelled() nulls clipboard_ once the source has been
    // replaced, and then no entry matches.
    for (const Served& served : sources_) {
        if (served.proxy == clipboard_)
            return *served.contents;
    }
    return std::nullopt;
}

WaylandPasteboard::Server::Server(wl_display* display, WaylandConnection::DataControl protocol,
                                  quint32 version)
    : display_(display), interfaces_(DataControl::interfacesOf(protocol)), version_(version) {
    // Non-blocking, so that the drain loop in run() ends on an empty pipe instead of hanging
    // there.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;
        return;
    }
    // Static because libwayland keeps the pointer to the table, not a copy of it.
    static const wl_registry_listener registryListener = {&Server::global,
                                                          [](void*, wl_registry*, uint32_t) {}};
    registry_ = reinterpret_cast<wl_proxy*>(wl_display_get_registry(display_));
    wl_registry_add_listener(reinterpret_cast<wl_registry*>(registry_), &registryListener, this);
    // The round trip returns after global() has seen the globals announced so far. Without a seat
    // or a manager device_ stays null, and connect() gives up.
    if (wl_display_roundtrip(display_) < 0 || !manager_ || !seat_)
        return;
    device_ = wl_proxy_marshal_flags(manager_, DataControl::getDataDevice, interfaces_.device,
                                     wl_proxy_get_version(manager_), 0, nullptr, seat_);
    // This device only sets selections; each offer it is told of goes once its selection has come.
    static const auto dropOffer = [](void*, wl_proxy*, wl_proxy* offer) {
        if (offer)
            DataControl::destroy(offer);
    };
    static const DataControl::DeviceListener listener = {[](void*, wl_proxy*, wl_proxy*) {}, dropOffer,
                                                         [](void*, wl_proxy*) {}, dropOffer};
    DataControl::listen(device_, listener, this);
    wl_display_flush(display_);
}

// Binds the first seat and the first manager of the chosen protocol and ignores later ones. The
// manager is bound at the version handed to connect(), which must not exceed the one the
// compositor announces.
void WaylandPasteboard::Server::global(void* data, wl_registry* registry, uint32_t name,
                                       const char* interface, uint32_t) {
    auto* self = static_cast<Server*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_)
        self->seat_ = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, self->interfaces_.manager->name) == 0 && !self->manager_)
        self->manager_ = static_cast<wl_proxy*>(
            wl_registry_bind(registry, name, self->interfaces_.manager, self->version_));
}

// Runs on the worker while it dispatches, so the lock is held only for the lookup and never during
// a write.
void WaylandPasteboard::Server::send(void* data, wl_proxy* source, const char* type, int fd) {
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
    // The source has been replaced or does not have this type. Closing the descriptor unwritten
    // gives the reader an immediate end of file.
    if (!bytes) {
        ::close(fd);
        return;
    }
    // Counts as fetched from the request on, even if the reader leaves before taking a byte.
    self->fetched_ = true;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    self->transfers_.push_back(Transfer{fd, *bytes});
}

// The proxy is destroyed only while it is still listed, so one that set() has already destroyed is
// not destroyed twice.
void WaylandPasteboard::Server::cancelled(void* data, wl_proxy* source) {
    auto* self = static_cast<Server*>(data);
    std::scoped_lock lock(self->mutex_);
    for (qsizetype i = 0; i < self->sources_.size(); ++i) {
        if (self->sources_[i].proxy == source) {
            self->sources_.removeAt(i);
            DataControl::destroy(source);
            break;
        }
    }
    if (self->clipboard_ == source)
        self->clipboard_ = nullptr;
}

// Writes what the reader takes now; true once the transfer has ended, whole or not.
bool WaylandPasteboard::Server::advance(Transfer& transfer) {
    // If a reader takes 65536 of 100000 bytes and the next write gives EAGAIN, written stays at
    // 65536 and the remaining 34464 follow in a later round. Empty data skips the loop and just
    // closes. An EINTR matches no branch and is retried.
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

void WaylandPasteboard::Server::run() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const int displayFd = wl_display_get_fd(display_);
    while (!stopping_) {
        // Preparing fails while events are still queued, so those are dispatched first. Once it
        // succeeds, each path below must end it with either wl_display_read_events() or
        // wl_display_cancel_read().
        while (wl_display_prepare_read(display_) != 0)
            wl_display_dispatch_pending(display_);
        wl_display_flush(display_);
        // The first two entries are fixed, so fds[i] belongs to transfers_[i - 2] from index 2 on.
        std::vector<pollfd> fds{{displayFd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (const Transfer& transfer : transfers_)
            fds.push_back({transfer.fd, POLLOUT, 0});
        // After an EINTR the revents are still zero, so the round cancels its read and starts
        // again.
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
            // Going backwards keeps the pairing intact: erasing transfers_[1] moves only later
            // entries, which have had their turn. Error and hangup events also lead to advance(),
            // where the failing write ends the transfer.
            if (fds[i].revents && advance(transfers_[i - 2]))
                transfers_.erase(transfers_.begin() + qsizetype(i - 2));
        }
    }
    for (const Transfer& transfer : transfers_)
        ::close(transfer.fd);
    transfers_.clear();
}
