#pragma once

#include "platform/wayland/WaylandConnection.h"
#include "platform/wlroots/DataControl.h"
#include "platform/wlroots/WaylandPasteboard.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The program's own clipboard and primary selection, served on a connection and a thread of their own,
// for as long as a reader takes: nothing here waits for the GUI thread, which may itself be waiting for a
// paste of this very data (the program's windows, through XWayland). A reader that closes early costs
// this thread a SIGPIPE it keeps blocked, and that write an EPIPE.
class WaylandPasteboard::Server {
public:
    static std::unique_ptr<Server> connect(WaylandConnection::DataControl protocol, quint32 version);
    ~Server();

    // Nothing as contents clears that selection.
    void set(const std::optional<Contents>& contents, bool primary);

    bool holdsPrimarySelection() const { return wl_proxy_get_version(device_) >= 2; }

    // What the program's clipboard holds while no other client has replaced it.
    std::optional<Contents> clipboard() const;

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

    Server(wl_display* display, WaylandConnection::DataControl protocol, quint32 version);

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t);
    static void send(void* data, wl_proxy* source, const char* type, int fd);
    static void cancelled(void* data, wl_proxy* source);
    // Writes what the reader takes now; true once the transfer has ended, whole or not.
    static bool advance(Transfer& transfer);
    void run();

    wl_display* display_;
    DataControl::Interfaces interfaces_;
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
