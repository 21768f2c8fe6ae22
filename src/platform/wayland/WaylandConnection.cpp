/*
 * Holds one connection to the compositor and keeps its events moving. The constructor asks for the
 * registry and waits one roundtrip, during which global binds a seat, the virtual keyboard manager
 * and one data-control manager. From then on the socket notifier dispatches what arrives, while
 * dispatchFor and roundtrip let a caller wait for events in place. Events such a wait has read but
 * not dispatched are picked up before the event loop sleeps.
 */
#include "platform/wayland/WaylandConnection.h"

#include "ext-data-control-v1-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <poll.h>

#include <cstring>

WaylandConnection* WaylandConnection::instance() {
    // The static runs this once, and a failure is kept too: after a null result later calls do not
    // try to connect again.
    static WaylandConnection* connection = []() -> WaylandConnection* {
        wl_display* display = wl_display_connect(nullptr);
        if (!display)
            return nullptr;
        auto* made = new WaylandConnection(display);
        // Gone with the application, after every window; the compositor cleans up what is left.
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
    // Static because libwayland keeps the pointer to the listener, not a copy.
    static const wl_registry_listener registryListener = {&WaylandConnection::global,
                                                          &WaylandConnection::globalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals are bound during this wait. A protocol the compositor lacks, or does not
    // announce in time, leaves its pointer null.
    roundtrip(startWaitMs);
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // This call would block without input, so it runs only when the socket is readable. After
        // an error the notifier is switched off, as a dead socket stays readable and would fire
        // without end.
        if (wl_display_dispatch(display_) < 0)
            notifier_->setEnabled(false);
    });
    // Events read by a wait elsewhere are dispatched before the loop sleeps again.
    connect(QCoreApplication::eventDispatcher(), &QAbstractEventDispatcher::aboutToBlock, this,
            &WaylandConnection::dispatchPending);
}

WaylandConnection::~WaylandConnection() {
    // Every proxy must go before the display is disconnected.
    if (virtualKeyboardManager_)
        wl_proxy_destroy(static_cast<wl_proxy*>(virtualKeyboardManager_));
    if (dataControlManager_)
        wl_proxy_destroy(static_cast<wl_proxy*>(dataControlManager_));
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

// Called once for each global, in whatever order the compositor announces them. The first seat is
// kept and later ones are passed over.
void WaylandConnection::global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                               uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
               !self->virtualKeyboardManager_) {
        self->virtualKeyboardManager_ =
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    } else if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0 &&
               self->dataControl_ != DataControl::standard) {
        // A wlroots manager bound earlier is replaced, so the standard protocol wins whichever of
        // the two is announced first.
        if (self->dataControlManager_)
            wl_proxy_destroy(static_cast<wl_proxy*>(self->dataControlManager_));
        self->dataControlManager_ =
            wl_registry_bind(registry, name, &ext_data_control_manager_v1_interface, 1);
        self->dataControl_ = DataControl::standard;
        self->dataControlVersion_ = 1;
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
               self->dataControl_ == DataControl::none) {
        // Binding more than the compositor offers is a protocol error: an offer of 1 binds 1, an
        // offer of 3 binds 2.
        self->dataControlVersion_ = std::min<uint32_t>(version, 2);
        self->dataControlManager_ = wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface,
                                                     self->dataControlVersion_);
        self->dataControl_ = DataControl::wlroots;
    }
}

// Empty but needed: libwayland aborts when an event meets a listener without a function for it.
void WaylandConnection::globalRemove(void*, wl_registry*, uint32_t) {}

void WaylandConnection::flush() {
    dispatchPending();
}

void WaylandConnection::dispatchPending() {
    // Dispatched first, so that requests made by the handlers leave with the flush after it.
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
}

bool WaylandConnection::hasFailed() const {
    return wl_display_get_error(display_) != 0;
}

bool WaylandConnection::dispatchFor(int timeoutMs) {
    if (hasFailed())
        return false;
    wl_display_dispatch_pending(display_);
    // Reading can be prepared only while the queue is empty, hence the loop. Once prepared, the
    // read must be either carried out or cancelled, or other readers of this display would wait
    // for it.
    while (wl_display_prepare_read(display_) != 0)
        wl_display_dispatch_pending(display_);
    // The compositor must have the requests before the poll, or it would wait for answers to
    // something never sent.
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) > 0) {
        if (wl_display_read_events(display_) < 0)
            return false;
    } else {
        wl_display_cancel_read(display_);
    }
    // A timeout without events still gives true; only a broken connection gives false.
    return wl_display_dispatch_pending(display_) >= 0;
}

bool WaylandConnection::roundtrip(int timeoutMs) {
    bool done = false;
    static const wl_callback_listener listener = {[](void* data, wl_callback* callback, uint32_t) {
        if (auto* flag = static_cast<bool*>(data))
            *flag = true;
        wl_callback_destroy(callback);
    }};
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &listener, &done);
    const QDeadlineTimer deadline(timeoutMs);
    // Unrelated events also end dispatchFor, so each turn waits only for what is left: after 300
    // of 1000 ms, at most 700.
    while (!done && !deadline.hasExpired()) {
        if (!dispatchFor(int(deadline.remainingTime())))
            break;
    }
    if (!done) {
        // The callback must not write to this frame later.
        wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(callback), nullptr);
    }
    return done;
}
