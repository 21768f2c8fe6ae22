#pragma once
// A Wayland socket of the test's in front of the compositor's that hides some of its globals: a client
// connected through it is never told of them, as on a compositor without those protocols. Everything else,
// file descriptors included, passes both ways unchanged. Serves from a thread of its own until it goes.

#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

class HiddenGlobals {
public:
    explicit HiddenGlobals(QStringList interfaces) : hidden_(std::move(interfaces)) {}
    ~HiddenGlobals();
    HiddenGlobals(const HiddenGlobals&) = delete;
    HiddenGlobals& operator=(const HiddenGlobals&) = delete;

    // Listens in front of the compositor's socket (a full path); false when it cannot.
    bool start(const QString& compositorSocket);
    // The path to give a client as its WAYLAND_DISPLAY.
    QString socket() const { return dir_.filePath("wayland-filtered"); }
    // How many announcements of a hidden global were held back, over all clients.
    int hiddenSoFar() const { return hiddenSoFar_; }

private:
    void serve();

    QStringList hidden_;
    QTemporaryDir dir_;
    QString compositor_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::atomic<int> hiddenSoFar_ = 0;
    std::thread thread_;
};
