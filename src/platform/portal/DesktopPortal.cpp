/*
 * Talks to the desktop portal over D-Bus in two ways. Registration and version queries block for a
 * bounded time, while request returns at once and delivers its result later through a callback.
 * For a request, a token made here predicts the object path of the answer, a proxy listens there,
 * and only then is the call sent. The proxy and the call's watcher share one callback, and
 * whichever finishes the request first empties it.
 */
#include "platform/portal/DesktopPortal.h"

#include "PortalRequestProxy.h"
#include "platform/ApplicationId.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {

// The longest that one blocking call, a registration or a version query, can hold up its thread.
constexpr int versionTimeoutMs = 1500;

} // namespace

DesktopPortal::DesktopPortal(QDBusConnection bus, const QString& applicationId, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!applicationId.isEmpty())
        registerApplication(applicationId);
}

DesktopPortal& DesktopPortal::session() {
    // The parent is read once, at the first call, so the application object must exist by then to
    // own the portal.
    static DesktopPortal* portal =
        new DesktopPortal(QDBusConnection::sessionBus(), QString::fromLatin1(ApplicationId::value),
                          QCoreApplication::instance());
    return *portal;
}

// Before any other call to the portal, which takes the caller's id from its first call. Portals before the
// registry answer with an error, and the program goes on without an id, as it would anyway.
void DesktopPortal::registerApplication(const QString& applicationId) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    call << applicationId << QVariantMap();
    (void)bus_.call(call, QDBus::Block, versionTimeoutMs);
}

uint DesktopPortal::version(const QString& interface) {
    if (const auto known = versions_.constFind(interface); known != versions_.cend())
        return known.value();
    // This stores 0 before the call, so an error or a timeout is remembered too and later queries
    // do not wait again.
    uint& version = versions_[interface];
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    const QDBusMessage reply = bus_.call(get, QDBus::Block, versionTimeoutMs);
    // Get wraps the property in a D-Bus variant, hence the second unwrapping before the number can
    // be read.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        version = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toUInt();
    return version;
}

QString DesktopPortal::newToken() {
    // Requests and sessions draw on one counter, so no token repeats within this object; the first
    // is corvellan1.
    return QStringLiteral("corvellan%1").arg(++tokens_);
}

QString DesktopPortal::handleIn(const QVariantMap& results, const QString& key) {
    const QVariant value = results.value(key);
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    // A missing key gives an invalid variant and so an empty string.
    return value.toString();
}

void DesktopPortal::request(QVariantMap options, const Send& send, Answer answer) {
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The portal builds the path from the unique name without its colon and with dots as
    // underscores: :1.42 and corvellan1 give
    // /org/freedesktop/portal/desktop/request/1_42/corvellan1.
    QString sender = bus_.baseService().mid(1);
    sender.replace('.', '_');
    const QString expected = QStringLiteral("%1/request/%2/%3").arg(path, sender, token);

    auto done = std::make_shared<Answer>(std::move(answer));
    const auto listen = [this, done](const QString& at) {
        auto* proxy = new PortalRequestProxy(service, at, bus_, this);
        connect(proxy, &PortalRequestProxy::Response, this,
                [proxy, done](uint response, const QVariantMap& results) {
                    proxy->deleteLater();
                    // Emptying the shared callback before running it keeps a second Response or a
                    // late error from answering again.
                    if (const Answer answer = std::exchange(*done, {}))
                        answer(response, results);
                });
        return proxy;
    };
    PortalRequestProxy* proxy = listen(expected);

    auto* watcher = new QDBusPendingCallWatcher(send(options), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [watcher, proxy, listen, expected, done](QDBusPendingCallWatcher*) mutable {
                // Deletion waits for the event loop, so the watcher can still be read below.
                watcher->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                if (reply.isError()) {
                    // A failed call has no Request object to send a Response, so the answer is
                    // given here.
                    proxy->deleteLater();
                    if (const Answer answer = std::exchange(*done, {}))
                        answer(failed, {{QStringLiteral("error"), reply.error().message()}});
                    return;
                }
                // A portal older than handle tokens answers on a path of its own choosing.
                if (reply.value().path() != expected && *done) {
                    // The callback is still set, so the first proxy has not fired and can be
                    // replaced. Had the answer already come, no new listener would be made.
                    proxy->deleteLater();
                    listen(reply.value().path());
                }
            });
}
