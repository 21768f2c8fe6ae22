#pragma once

#include "platform/HotkeyRegistrar.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>

class DesktopPortal;
class PortalGlobalShortcutsProxy;

// Global shortcuts through the desktop portal (KDE Plasma, GNOME 48 and later, Hyprland): one session
// for the program's life, where each shortcut is offered with its stored key as the preferred trigger and
// the desktop decides which key it gets. Its Activated and Deactivated signals press and release the
// shortcut as the program's commands do, so a held key records for as long as it is held.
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

protected:
    std::expected<void, HotkeyError> grab(const KeyCombination& combination) override;
    void ungrab(const KeyCombination& combination) override;

private Q_SLOTS:
    void handleSignal(const QDBusMessage& message);

private:
    void createSession();
    void listShortcuts();
    void scheduleBind();
    void bindShortcuts();
    void takeTriggers(const QList<QPair<QString, QVariantMap>>& shortcuts);
    void reportRefusal(const QString& description);
    void answerWaiting(const std::optional<QString>& refusal);

    DesktopPortal& portal_;
    PortalGlobalShortcutsProxy* proxy_;
    QDBusObjectPath session_;
    // Until the session exists and its shortcuts were listed.
    bool creatingSession_ = false;
    bool bindScheduled_ = false;
    bool bindInFlight_ = false;
    // What the desktop was last offered; a shortcut stays offered after it is disabled (its key then does
    // nothing), so that a shortcut enabled only for a while (Escape during a recording) asks nothing anew.
    QHash<QString, KeyCombination> offered_;
    QHash<QString, QString> triggers_;
    // The desktop's last answer.
    enum class Outcome { pending, bound, refused };
    Outcome outcome_ = Outcome::pending;
    QList<std::function<void(std::optional<QString>)>> waiting_;
};
