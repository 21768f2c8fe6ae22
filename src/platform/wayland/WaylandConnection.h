#pragma once

#include <QObject>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;
class QSocketNotifier;

// The program's own connection to the Wayland compositor, beside whatever Qt uses for its windows (they
// may run through XWayland). It binds the seat and the protocols delivery needs, and dispatches events on
// the main thread.
class WaylandConnection : public QObject {
    Q_OBJECT
public:
    // The data-control protocol the compositor offers: the standard one is preferred to the wlroots one.
    enum class DataControl { none, wlroots, standard };
    // How long set-up waits for the compositor's answers: a busy machine may take a while.
    static constexpr int startWaitMs = 5000;

    // Nothing when no compositor answers. Made on first use, on the main thread; lives as long as the
    // program.
    static WaylandConnection* instance();

    ~WaylandConnection() override;

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }
    void* virtualKeyboardManager() const { return virtualKeyboardManager_; }
    void* dataControlManager() const { return dataControlManager_; }
    DataControl dataControl() const { return dataControl_; }
    quint32 dataControlVersion() const { return dataControlVersion_; }

    // Sends what is queued and handles what has come in, without waiting.
    void flush();
    // Waits, at most timeoutMs, until the compositor has handled every request sent so far and its events
    // have been dispatched. False when the connection failed or the time ran out.
    bool roundtrip(int timeoutMs = 1000);
    // Waits at most timeoutMs for events and dispatches them; false when the connection failed.
    bool dispatchFor(int timeoutMs);
    bool hasFailed() const;

private:
    explicit WaylandConnection(wl_display* display);
    void dispatchPending();

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, uint32_t name);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    void* virtualKeyboardManager_ = nullptr;
    void* dataControlManager_ = nullptr;
    DataControl dataControl_ = DataControl::none;
    quint32 dataControlVersion_ = 0;
    QSocketNotifier* notifier_ = nullptr;
};
