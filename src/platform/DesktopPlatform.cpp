#include "platform/DesktopPlatform.h"

#include "platform/Accessibility.h"
#include "platform/AudioDeviceList.h"
#include "platform/DesktopNotifications.h"
#include "platform/DisplaySession.h"
#include "platform/FrontmostApplication.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"
#include "platform/SoundPlayer.h"
#include "platform/SystemWakeNotifier.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/DesktopWorkspace.h"
#include "platform/linux/FeedUpdater.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "platform/linux/QtAudioDeviceList.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/QtSoundPlayer.h"
#include "platform/linux/X11Connection.h"
#include "platform/portal/DesktopPortal.h"
#include "platform/portal/KwinFrontmostApplication.h"
#include "platform/portal/PortalHotkeyRegistrar.h"
#include "platform/portal/PortalKeyEventPoster.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wlroots/CompositorIpc.h"
#include "platform/wlroots/WaylandFrontmostApplication.h"
#include "platform/wlroots/WaylandHotkeyRegistrar.h"
#include "platform/wlroots/WaylandKeyEventPoster.h"
#include "platform/wlroots/WaylandPasteboard.h"
#include "platform/x11/X11FrontmostApplication.h"
#include "platform/x11/X11HotkeyRegistrar.h"
#include "platform/x11/X11KeyEventPoster.h"

std::unique_ptr<SecretStore> DesktopPlatform::makeSecretStore() {
    return std::make_unique<QtKeychainSecretStore>();
}

std::unique_ptr<SoundPlayer> DesktopPlatform::makeSoundPlayer() {
    return std::make_unique<QtSoundPlayer>();
}

// In a Wayland session other applications are reached through the compositor even when the program's own
// windows run through XWayland: X11 keys, grabs and clipboard reach no Wayland window. GNOME offers neither
// data-control nor a virtual keyboard, but mutter hands the CLIPBOARD of an X11 client (the program's own
// windows) to Wayland clients; without XWayland the portal's keyboard types the text instead.
std::unique_ptr<Pasteboard> DesktopPlatform::makePasteboard() {
    if (DisplaySession::isWayland()) {
        const WaylandConnection* connection = WaylandConnection::instance();
        if (connection && connection->dataControl() == WaylandConnection::DataControl::none &&
            !connection->virtualKeyboardManager())
            return std::make_unique<QtPasteboard>(!DisplaySession::typesInsteadOfPasting());
        return std::make_unique<WaylandPasteboard>(WaylandConnection::instance());
    }
    return std::make_unique<QtPasteboard>();
}

std::unique_ptr<Workspace> DesktopPlatform::makeWorkspace() {
    return std::make_unique<DesktopWorkspace>();
}

std::unique_ptr<Accessibility> DesktopPlatform::makeAccessibility(FrontmostApplication& frontmost,
                                                                  KeyEventPoster& keys) {
    if (DisplaySession::isWayland())
        return std::make_unique<AtspiAccessibility>(frontmost, [&keys] { return keys.isAvailable(); });
    return std::make_unique<AtspiAccessibility>(
        frontmost, [] { return X11Connection::connection() != nullptr && X11Connection::hasXTest(); });
}

// KWin names the active window only to its own scripts; sway and Hyprland answer on their sockets.
std::unique_ptr<FrontmostApplication> DesktopPlatform::makeFrontmostApplication() {
    if (DisplaySession::isWayland()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (CompositorIpc::swaySocket().isEmpty() &&
            CompositorIpc::hyprlandSocket(".socket.sock").isEmpty() &&
            KwinFrontmostApplication::isRunning(bus)) {
            auto kwin = std::make_unique<KwinFrontmostApplication>(bus);
            if (kwin->isLoaded())
                return kwin;
        }
        return std::make_unique<WaylandFrontmostApplication>();
    }
    return std::make_unique<X11FrontmostApplication>();
}

// GNOME and KWin tell the program through the portal's global shortcuts when the key goes down and up; a
// wlroots compositor (it has the virtual keyboard) runs the program's commands from its own bindings.
std::unique_ptr<HotkeyRegistrar> DesktopPlatform::makeHotkeyRegistrar(UserDefaults& defaults) {
    if (DisplaySession::isWayland()) {
        const WaylandConnection* connection = WaylandConnection::instance();
        if ((!connection || !connection->virtualKeyboardManager()) &&
            DesktopPortal::session().version(QStringLiteral("org.freedesktop.portal.GlobalShortcuts")) > 0)
            return std::make_unique<PortalHotkeyRegistrar>(defaults, DesktopPortal::session());
        return std::make_unique<WaylandHotkeyRegistrar>(defaults);
    }
    return std::make_unique<X11HotkeyRegistrar>(defaults);
}

// GNOME and KWin offer no virtual keyboard; their portal sends keys once the user allows it.
std::unique_ptr<KeyEventPoster> DesktopPlatform::makeKeyEventPoster(UserDefaults& defaults) {
    if (DisplaySession::isWayland()) {
        const WaylandConnection* connection = WaylandConnection::instance();
        if (!connection || !connection->virtualKeyboardManager()) {
            if (const uint version =
                    DesktopPortal::session().version(QStringLiteral("org.freedesktop.portal.RemoteDesktop")))
                return std::make_unique<PortalKeyEventPoster>(defaults, DesktopPortal::session(), version);
        }
        return std::make_unique<WaylandKeyEventPoster>(WaylandConnection::instance());
    }
    return std::make_unique<X11KeyEventPoster>();
}

std::unique_ptr<AudioDeviceList> DesktopPlatform::makeAudioDeviceList() {
    return std::make_unique<QtAudioDeviceList>();
}

std::unique_ptr<Updater> DesktopPlatform::makeUpdater(UserDefaults& defaults) {
    // The build's feed unless the settings name another one, such as a feed on this machine.
    const QString feed =
        defaults.stringValue(QLatin1String(FeedUpdater::feedKey), QStringLiteral(CORVELLAN_UPDATE_FEED_URL));
    return std::make_unique<FeedUpdater>(QUrl(feed), QStringLiteral(CORVELLAN_VERSION));
}

std::unique_ptr<SystemWakeNotifier> DesktopPlatform::makeSystemWakeNotifier() {
    return std::make_unique<SystemWakeNotifier>();
}

std::unique_ptr<DesktopNotifications> DesktopPlatform::makeDesktopNotifications() {
    return std::make_unique<FreedesktopNotifications>();
}
