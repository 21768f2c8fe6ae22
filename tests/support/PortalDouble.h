#pragma once
// A desktop portal on a private session bus, for tests of the program's portal clients. It serves the
// published GlobalShortcuts and RemoteDesktop interfaces (adaptors generated from their descriptions),
// answers each request through a Request object as the portal does (after the call has returned),
// records what it was asked, and sends the key's signals on demand. It runs on a thread of its own, as
// the portal runs in a process of its own: the program's blocking calls would otherwise wait for the
// test's own thread.

#include "platform/ApplicationId.h"
#include "platform/portal/DesktopPortal.h"
#include "support/ChildProcess.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// A dbus-daemon of the test's own, gone with the object.
class PrivateSessionBus {
public:
    ~PrivateSessionBus();
    bool start();
    // A new connection to the bus, under a name of its own.
    QDBusConnection connect(const QString& name);

private:
    ChildProcess daemon_;
    QString address_;
    QStringList names_;
};

class PortalDouble;
struct PortalDoubleStop {
    void operator()(PortalDouble* portal) const;
};

class PortalDouble : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(uint version MEMBER version_)
    Q_PROPERTY(uint AvailableDeviceTypes MEMBER availableDeviceTypes_)
public:
    using Shortcuts = QList<QPair<QString, QVariantMap>>;
    struct Call {
        QString method;
        QVariantMap options;
        QString session; // the session it was made on, where it takes one ("<path>#<serial>")
    };
    struct Keycode {
        int code;
        uint state;
        bool operator==(const Keycode&) const = default;
    };

    // Nothing when the bus refused the portal's name.
    static std::unique_ptr<PortalDouble, PortalDoubleStop> serve(QDBusConnection bus);
    ~PortalDouble() override;

    // The Response code for the named method's requests ("Start" → 1 refuses the remote desktop); an
    // empty method clears them all.
    void setResponse(const QString& method, uint response);
    void setRestoreToken(const QString& token);
    // What BindShortcuts answers as the trigger_description of a shortcut the desktop had not assigned;
    // one it had keeps its trigger, as the user set it.
    static constexpr auto triggerDescription = "Ctrl+Alt+D";
    // The desktop assigns a trigger (as at an earlier start); with a session, it tells it ShortcutsChanged.
    void assignTrigger(const QString& id, const QString& trigger);
    // The application ids registered through the host registry, which takes one only before other calls.
    QStringList registeredApplications() const;

    // The keyboard layout the desktop applies to key codes (a key symbol is typed as it is), and keys the
    // user holds on the physical keyboard (evdev codes). The seat's modifiers are those of every keyboard,
    // the portal's among them: a release on any keyboard lets a held key go, as xkb does.
    enum class Layout { us, dvorak };
    void setLayout(Layout layout);
    void holdKeys(const QList<int>& codes);
    // What the focused window received: each key pressed, other than a modifier, with the modifiers held
    // then ("Control+Shift+v", "Return", "U+20AC").
    QStringList received() const;

    // Calls of the given method, in order.
    QList<Call> callsOf(const QString& method) const;
    QList<Keycode> keycodes() const;
    // Key symbols typed, with the same press (1) and release (0) states.
    QList<Keycode> keysyms() const;
    void clearKeycodes();
    Shortcuts boundShortcuts() const;
    // The BindShortcuts calls each session had, by session ("<path>#<serial>"): the interface allows one;
    // a second is refused.
    QHash<QString, int> bindsPerSession() const;
    // The sessions open now.
    QStringList openSessions() const;

    // Sent from the portal's thread, as the desktop sends them.
    void activate(const QString& id, quint64 timestamp);
    void deactivate(const QString& id, quint64 timestamp);
    // The desktop ends every session (as when the user revokes the permission).
    void closeSessions();

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options);
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const Shortcuts& shortcuts,
                                  const QString& parentWindow, const QVariantMap& options);
    QDBusObjectPath ListShortcuts(const QDBusObjectPath& session, const QVariantMap& options);
    QDBusObjectPath SelectDevices(const QDBusObjectPath& session, const QVariantMap& options);
    QDBusObjectPath Start(const QDBusObjectPath& session, const QString& parentWindow,
                          const QVariantMap& options);
    void NotifyKeyboardKeycode(const QDBusObjectPath& session, const QVariantMap& options, int keycode,
                               uint state);
    void NotifyKeyboardKeysym(const QDBusObjectPath& session, const QVariantMap& options, int keysym,
                              uint state);
    void Register(const QString& applicationId, const QVariantMap& options);

Q_SIGNALS:
    void Activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                   const QVariantMap& options);
    void Deactivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);
    // Spelled out: the adaptor relays a signal only under the same signature, and moc keeps alias names.
    void ShortcutsChanged(const QDBusObjectPath& session,
                          const QList<QPair<QString, QVariantMap>>& shortcuts);

private:
    explicit PortalDouble(QDBusConnection bus);
    friend struct PortalDoubleStop;

    Shortcuts assignedShortcuts() const;
    QString objectPath(const QString& kind, const QVariantMap& options, const QString& tokenKey);
    // Registers a Request object and answers on it once the call has returned.
    QDBusObjectPath answer(const QString& method, const QVariantMap& options, QVariantMap results,
                           const QString& session = {}, std::optional<uint> refusal = std::nullopt);
    void signalAll(bool activated, const QString& id, quint64 timestamp);
    // A key of the seat changes (under the lock): code is its evdev code, keysym what it types.
    void seatKey(int code, uint32_t keysym, bool down);

    QDBusConnection bus_;
    QThread* thread_ = nullptr;
    uint version_ = 2;
    uint availableDeviceTypes_ = 7;
    // What the test reads and sets from its own thread.
    mutable QMutex mutex_;
    QHash<QString, uint> responses_;
    QString restoreToken_ = QStringLiteral("restore-1");
    QList<Call> calls_;
    QList<Keycode> keycodes_;
    QList<Keycode> keysyms_;
    Layout layout_ = Layout::us;
    QSet<int> pressed_; // evdev codes held on any keyboard
    QStringList received_;
    Shortcuts boundShortcuts_;
    QHash<QString, QString> assignedTriggers_;
    QStringList registered_;
    // Written on the portal's thread only.
    QHash<QString, QObject*> sessions_;
    int sessionsMade_ = 0;
};

// The program and the portal double on a bus of their own, each with its own connection, as on a desktop.
struct PortalOnPrivateBus {
    PrivateSessionBus bus;
    std::unique_ptr<PortalDouble, PortalDoubleStop> portal;
    std::unique_ptr<DesktopPortal> program;
    // The program registers under this id, as the running program does.
    static constexpr auto applicationId = ApplicationId::value;

    bool start();
};

// A Request object; Response is relayed by its adaptor.
class PortalRequestObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    void Close() {}
Q_SIGNALS:
    void Response(uint response, const QVariantMap& results);
};

// A Session object; Closed is relayed by its adaptor.
class PortalSessionObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(uint version MEMBER version)
public:
    using QObject::QObject;
    uint version = 1;
    QString name;
    int binds = 0;
    std::function<void()> onClose;
public Q_SLOTS:
    void Close() {
        if (onClose)
            onClose();
    }
Q_SIGNALS:
    void Closed(const QVariantMap& details);
};

// The host registry, which no published description covers yet.
class PortalRegistryAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.host.portal.Registry")
public:
    explicit PortalRegistryAdaptor(PortalDouble* portal) : QDBusAbstractAdaptor(portal), portal_(portal) {}
public Q_SLOTS:
    void Register(const QString& applicationId, const QVariantMap& options) {
        portal_->Register(applicationId, options);
    }

private:
    PortalDouble* portal_;
};
