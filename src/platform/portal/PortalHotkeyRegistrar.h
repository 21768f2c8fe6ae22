#pragma once

#include "platform/HotkeyRegistrar.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>

class DesktopPortal;
class PortalGlobalShortcutsProxy;
class PortalSessionProxy;

// Global shortcuts through the desktop portal (KDE Plasma, GNOME 48 and later, Hyprland): one session,
// bound once, where every shortcut the program offers (each one with a description, enabled or not) is
// offered with its stored key as the preferred trigger and the desktop decides which key it gets.
// Enabling and disabling stays the program's own: an Activated for a shortcut that is off is ignored.
// Activated and Deactivated press and release the shortcut as the program's commands do, so a held key
// records for as long as it is held. A session may be bound only once, so asking again (after a refusal,
// for a changed key) and a session the desktop closed or lost (its portal restarted) take a new one.
class PortalHotkeyRegistrar final : public HotkeyRegistrar {
    Q_OBJECT
public:
    // The shortcut session's handle token, the same at each start: KDE's portal keeps the keys the user
    // assigns in System Settings under a component named after the application id and this token.
    static constexpr auto sessionToken = "corvellan_shortcuts";

    PortalHotkeyRegistrar(UserDefaults& defaults, DesktopPortal& portal, QObject* parent = nullptr);
    ~PortalHotkeyRegistrar() override;

    QString desktopTrigger(const QString& name) const override { return triggers_.value(name); }
    void requestConsent(std::function<void(std::optional<QString> refusal)> done) override;

    // Ends the session with the desktop (at quit); nothing is made again after it.
    void closeSession();

protected:
    std::expected<void, HotkeyError> grab(const KeyCombination& combination) override;
    void ungrab(const KeyCombination& combination) override;

private Q_SLOTS:
    void handleSignal(const QDBusMessage& message);

private:
    // Shortcut name -> the preferred trigger it is offered with (empty: none).
    using Offer = QHash<QString, QString>;

    void createSession();
    // Closes the session (when it is still open) and asks for a new one.
    void renewSession();
    void dropSession(bool close);
    void sessionClosed();
    void listShortcuts();
    void scheduleBind();
    void bindShortcuts();
    Offer currentOffer() const;
    void takeTriggers(const QList<QPair<QString, QVariantMap>>& shortcuts);
    void reportRefusal(const QString& description);
    void answerWaiting(const std::optional<QString>& refusal);

    DesktopPortal& portal_;
    PortalGlobalShortcutsProxy* proxy_;
    PortalSessionProxy* sessionProxy_ = nullptr;
    QDBusObjectPath session_;
    // Counts the sessions asked for: an answer meant for an earlier one is dropped.
    quint64 generation_ = 0;
    bool creatingSession_ = false;
    bool closed_ = false;
    bool portalLost_ = false;
    bool bindScheduled_ = false;
    bool bindInFlight_ = false;
    // Whether this session's one bind was sent, and what it offered.
    bool sessionBound_ = false;
    Offer offered_;
    QHash<QString, QString> triggers_;
    // The desktop's last answer.
    enum class Outcome { pending, bound, refused };
    Outcome outcome_ = Outcome::pending;
    QList<std::function<void(std::optional<QString>)>> waiting_;
};
