#include "platform/DisplaySession.h"

#include "platform/portal/DesktopPortal.h"
#include "platform/wayland/WaylandConnection.h"

#include <QGuiApplication>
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

bool keysThroughPortal() {
    if (!isWayland())
        return false;
    const WaylandConnection* connection = WaylandConnection::instance();
    return connection && !connection->virtualKeyboardManager() &&
           DesktopPortal::session().version(QStringLiteral("org.freedesktop.portal.RemoteDesktop")) > 0;
}

std::optional<QString> deliveryUnavailableReason() {
    if (!isWayland())
        return std::nullopt;
    const QString works = QStringLiteral(
        " Dictation works on sway, Hyprland and other wlroots desktops, and on GNOME and KDE Plasma through "
        "their desktop portal. Corvellan still transcribes: the text stays in the history to copy.");
    const WaylandConnection* connection = WaylandConnection::instance();
    if (!connection)
        return QStringLiteral("Corvellan cannot reach the Wayland compositor of this session.") + works;
    // GNOME and KWin send keys through the portal, once the user allows it; GNOME's clipboard is then the
    // X11 one of the program's own windows.
    if (!connection->virtualKeyboardManager()) {
        if (keysThroughPortal())
            return std::nullopt;
        return QStringLiteral("This desktop does not let programs type into other windows (it offers no "
                              "virtual keyboard and no remote desktop portal).") +
               works;
    }
    return std::nullopt;
}

bool typesInsteadOfPasting() {
    if (!isWayland())
        return false;
    const WaylandConnection* connection = WaylandConnection::instance();
    if (!connection || connection->dataControl() != WaylandConnection::DataControl::none)
        return false;
    // Without a virtual keyboard (GNOME) the clipboard is the X11 one of the program's own windows, which
    // only windows running through XWayland have: a Wayland window out of focus may not set it.
    return connection->virtualKeyboardManager() || QGuiApplication::platformName() != QLatin1String("xcb");
}

DeliveryRoute deliveryRoute() {
    if (!isWayland())
        return DeliveryRoute::xtestKeys;
    if (keysThroughPortal())
        return typesInsteadOfPasting() ? DeliveryRoute::portalKeysTyping : DeliveryRoute::portalKeys;
    return typesInsteadOfPasting() ? DeliveryRoute::compositorKeyboardTyping
                                   : DeliveryRoute::compositorKeyboard;
}

} // namespace DisplaySession
