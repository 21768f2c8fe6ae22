#include "platform/DisplaySession.h"

#include <QGuiApplication>

namespace DisplaySession {

bool isWaylandOnly() {
    return QGuiApplication::platformName() != QLatin1String("xcb") &&
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace DisplaySession
