#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>

// The desktop portal (xdg-desktop-portal) on a bus: its interfaces' versions, and calls that answer later
// through a Request object's Response signal. The answer is awaited on the path the portal will use, made
// from the handle token, so that it cannot come before the program listens.
class DesktopPortal : public QObject {
    Q_OBJECT
public:
    static constexpr auto service = "org.freedesktop.portal.Desktop";
    static constexpr auto path = "/org/freedesktop/portal/desktop";

    // A Response's code: 0 granted, 1 the user said no, 2 anything else (also a call that failed).
    enum Response : uint { success = 0, cancelled = 1, failed = 2 };
    using Answer = std::function<void(uint response, const QVariantMap& results)>;
    using Send = std::function<QDBusPendingReply<QDBusObjectPath>(const QVariantMap& options)>;

    // With an application id, the program registers it with the portal's host registry first, where the
    // portal has one: a program not started from its desktop entry would otherwise get none, and some
    // portals (global shortcuts) need one.
    explicit DesktopPortal(QDBusConnection bus, const QString& applicationId = {}, QObject* parent = nullptr);
    // The session bus's portal under the application's desktop file name, made on first use; lives as
    // long as the application object.
    static DesktopPortal& session();

    QDBusConnection bus() const { return bus_; }
    // The version of a portal interface ("org.freedesktop.portal.GlobalShortcuts"); 0 when no portal
    // offers it. Asked once per interface, with a short bound: a portal that does not answer counts as none.
    uint version(const QString& interface);

    // Calls send with the options plus a fresh handle token and hands the Response to answer, once.
    void request(QVariantMap options, const Send& send, Answer answer);
    // A token for a session handle ("session_handle_token").
    QString newToken();

    // A handle from a Response's results: portals give it as an object path or as a string.
    static QString handleIn(const QVariantMap& results, const QString& key);

private:
    void registerApplication(const QString& applicationId);

    QDBusConnection bus_;
    quint64 tokens_ = 0;
    QHash<QString, uint> versions_;
};
