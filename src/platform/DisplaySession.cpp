#include "platform/DisplaySession.h"

#include <QGuiApplication>

namespace DisplaySession {

bool isWaylandOnly() {
    return QGuiApplication::platformName() != QLatin1String("xcb") &&
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

bool isWayland() {
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

bool chooseXWaylandForOwnWindows() {
    if (!isWayland() || !qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

} // namespace DisplaySession
