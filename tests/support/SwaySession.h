#pragma once
// A headless sway for the test, started through scripts/sway-session inside the desktop session and
// stopped when the object goes away. Children the test starts after start() talk to it: the process
// environment gets its WAYLAND_DISPLAY and SWAYSOCK, and its Xwayland's display instead of the desktop
// session's X server.

#include "support/ChildProcess.h"

#include <QLocalSocket>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class SwaySession {
public:
    ~SwaySession();

    bool start(const QByteArray& config);
    QString socket() const { return swaySocket_; }

    // The app_id (or X11 class) of the focused window; empty when none.
    QString focusedApplication() const;
    bool runCommand(const QString& command) const;

    // Calls run with each binding's command as sway fires it. Bindings run their commands as sway's own
    // user, which cannot reach a program of the test's user; the test runs them instead.
    bool followBindings(std::function<void(const QString&)> run);

private:
    QTemporaryDir dir_;
    ChildProcess process_;
    QString swaySocket_;
    QLocalSocket bindings_;
    QByteArray pending_;
    QByteArray savedDisplay_;
    QByteArray savedPlatform_;
};
