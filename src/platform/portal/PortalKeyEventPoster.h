#pragma once

#include "platform/KeyEventPoster.h"

#include <QDBusObjectPath>
#include <QObject>

class DesktopPortal;
class PortalRemoteDesktopProxy;
class PortalSessionProxy;
class UserDefaults;

// Key events through the desktop portal's remote desktop session, keyboard only (GNOME, KDE Plasma),
// where the compositor offers no virtual keyboard. The desktop asks the user before the session starts;
// the session then lasts while the program runs. Where the portal can remember the answer (version 2),
// the token it returns is kept in the settings and sent at the next start, so the user is asked once.
class PortalKeyEventPoster final : public QObject, public KeyEventPoster {
    Q_OBJECT
public:
    static constexpr auto restoreTokenKey = "portal.remoteDesktopRestoreToken";

    // version: the portal's RemoteDesktop version. With a stored token the session is restored at once.
    PortalKeyEventPoster(UserDefaults& defaults, DesktopPortal& portal, uint version,
                         QObject* parent = nullptr);
    ~PortalKeyEventPoster() override;

    bool isAvailable() const override { return true; }
    std::expected<void, KeyEventError> postKey(Key key, int modifiers, bool down) override;
    void releaseHeldModifiers() override;
    // Each character as its key symbol, pressed and released; the desktop finds the key that makes it.
    std::expected<void, KeyEventError> typeText(const QString& text, TextTarget target) override;
    void prepare() override;
    bool asksConsent() const override { return true; }
    void requestConsent(std::function<void(std::expected<void, KeyEventError>)> done) override;

private:
    enum class State { idle, starting, ready, refused, closed };

    std::expected<void, KeyEventError> readiness() const;
    void fail(State state);
    // Tells those waiting for the desktop's answer.
    void answerWaiting();
    void selectDevices();
    void start();
    void sendKeysym(uint32_t keysym, bool down);

    UserDefaults& defaults_;
    DesktopPortal& portal_;
    uint version_;
    PortalRemoteDesktopProxy* proxy_;
    PortalSessionProxy* session_ = nullptr;
    QDBusObjectPath sessionPath_;
    State state_ = State::idle;
    QList<std::function<void(std::expected<void, KeyEventError>)>> waiting_;
};
