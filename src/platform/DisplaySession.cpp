#include "platform/DisplaySession.h"

#include "platform/wayland/WaylandConnection.h"

#include <QtGlobal>

namespace DisplaySession {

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

std::optional<QString> deliveryUnavailableReason() {
    if (!isWayland())
        return std::nullopt;
    const QString works = QStringLiteral(
        " Dictation works on sway, Hyprland and other wlroots desktops; on GNOME and KDE Plasma it does not "
        "work yet. Corvellan still transcribes: the text stays in the history to copy.");
    const WaylandConnection* connection = WaylandConnection::instance();
    if (!connection)
        return QStringLiteral("Corvellan cannot reach the Wayland compositor of this session.") + works;
    if (!connection->virtualKeyboardManager())
        return QStringLiteral("This desktop does not let programs type into other windows (it offers no "
                              "virtual keyboard).") +
               works;
    return std::nullopt;
}

bool typesInsteadOfPasting() {
    if (!isWayland())
        return false;
    const WaylandConnection* connection = WaylandConnection::instance();
    return connection && connection->virtualKeyboardManager() &&
           connection->dataControl() == WaylandConnection::DataControl::none;
}

} // namespace DisplaySession
