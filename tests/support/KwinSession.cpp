/*
 * Runs a private KWin session and points the test's environment at it. start() launches the
 * script, learns the display and bus address from one line of its output and sets the variables;
 * the destructor disconnects, stops the process and changes the variables back for an X11 session.
 */
#include "support/KwinSession.h"

#include <QStandardPaths>

namespace {

// Connections are kept by name, so repeated bus() calls share one until the destructor drops it.
constexpr auto kwinBusName = "corvellan-kwin-session";

} // namespace

KwinSession::~KwinSession() {
    QDBusConnection::disconnectFromBus(kwinBusName);
    process_.stop();
    qunsetenv("WAYLAND_DISPLAY");
    if (!savedPlatform_.isEmpty())
        qputenv("QT_QPA_PLATFORM", savedPlatform_);
    qputenv("XDG_SESSION_TYPE", "x11");
}

std::optional<QString> KwinSession::missing() {
    for (const char* tool : {"kwin_wayland", "dbus-daemon"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QStringLiteral("%1 is not installed").arg(tool);
    return std::nullopt;
}

bool KwinSession::start() {
    const QString script = QStringLiteral(CORVELLAN_SOURCE_DIR "/scripts/kwin-session");
    // The shell runs inside the session, where both variables are set, and prints them. Then cat
    // waits on its input, which keeps the session up.
    if (!process_.start(
            script,
            {"sh", "-c", "echo \"kwin $WAYLAND_DISPLAY $DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null"}))
        return false;
    const auto line = process_.waitForLine("kwin ", std::chrono::seconds(40));
    if (!line)
        return false;
    // The marker, display and address make three parts; without an address, trimming leaves fewer
    // and start() fails.
    const QStringList parts = line->trimmed().split(' ');
    if (parts.size() != 3)
        return false;
    busAddress_ = parts.at(2);
    qputenv("WAYLAND_DISPLAY", parts.at(1).toLocal8Bit());
    qputenv("XDG_SESSION_TYPE", "wayland");
    savedPlatform_ = qgetenv("QT_QPA_PLATFORM");
    // Qt would obey this variable before the session type, so children would not choose Wayland by
    // themselves.
    qunsetenv("QT_QPA_PLATFORM");
    return bus().isConnected();
}

QDBusConnection KwinSession::bus() const {
    return QDBusConnection::connectToBus(busAddress_, kwinBusName);
}
