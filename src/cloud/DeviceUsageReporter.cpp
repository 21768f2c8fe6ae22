/*
 * Builds two small JSON reports, a ping and a usage count, and posts them to the maker's server.
 * ping() and reportUsage() gather the identity values and pass a path and body to send(), which
 * builds the request, moves to the reporter's thread and hands it to the shared HttpSession. The
 * reply comes back on that thread and ends in reportFinished. The fingerprint and the device name
 * are worked out once under one mutex and then reused.
 */
#include "cloud/DeviceUsageReporter.h"

#include "cloud/MakerServer.h"
#include "core/WhenReady.h"
#include "platform/DeviceIdentity.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {

// Only the canonical 36-character form counts: anything else in the slot is not an identifier we made.
bool isUuidShaped(const QString& text) {
    // Static, so the pattern is compiled on the first call only. Hex digits of either case match,
    // but the hyphens are required: 32 hex digits in a row are refused.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return shape.match(text).hasMatch();
}

} // namespace

// accepted() turns a refused address into an empty one, so isConfigured() is then false for the
// whole life of this object, as serverUrl_ is const.
DeviceUsageReporter::DeviceUsageReporter(DeviceIdentity& identity, UserDefaults& defaults,
                                         const QUrl& serverUrl, HttpSession& session, QObject* parent)
    : QObject(parent), identity_(identity), defaults_(defaults), session_(session),
      serverUrl_(MakerServer::accepted(serverUrl)) {}

QString DeviceUsageReporter::deviceFingerprint() {
    // Held for the whole method, so two threads asking first at the same time cannot each create
    // and store a different UUID. The mutex is not recursive and deviceName() takes it too, so
    // neither method may call the other.
    QMutexLocker lock(&mutex_);
    if (fingerprint_)
        return *fingerprint_;
    if (std::optional<QString> machine = identity_.machineIdentifier(); machine && isUuidShaped(*machine)) {
        fingerprint_ = *machine;
        return *fingerprint_;
    }
    const QString stored = defaults_.stringValue(QLatin1String(fallbackIdentifierKey));
    // A missing or malformed stored value is replaced below. The new UUID is saved at once, so the
    // next start finds the same one as long as the system still offers none.
    if (isUuidShaped(stored)) {
        fingerprint_ = stored;
    } else {
        fingerprint_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults_.setValue(QLatin1String(fallbackIdentifierKey), *fingerprint_);
    }
    return *fingerprint_;
}

QString DeviceUsageReporter::deviceName() {
    QMutexLocker lock(&mutex_);
    if (!deviceName_) {
        // Trimming comes before the empty test, so a name made only of spaces also becomes
        // "Unknown PC".
        const QString name = identity_.deviceName().trimmed();
        deviceName_ = name.isEmpty() ? QStringLiteral("Unknown PC") : name;
    }
    return *deviceName_;
}

// Each empty part gets its own default: "2.3" with no build gives "v2.3.1", and two empty parts
// give "v1.0.1".
QString DeviceUsageReporter::appVersionString(const QString& shortVersion, const QString& build) {
    return QStringLiteral("v%1.%2").arg(shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion,
                                        build.isEmpty() ? QStringLiteral("1") : build);
}

QString DeviceUsageReporter::appVersionString() {
    // The project version "major.minor.patch" stands for the short version and the build number.
    const QStringList parts = QStringLiteral(CORVELLAN_VERSION).split(u'.', Qt::SkipEmptyParts);
    // "2.3.41" splits into "2.3" and "41". With only "2.3" the second list is empty, so the build
    // falls back to "1"; a fourth part stays in the build, as in "4.5".
    return appVersionString(parts.mid(0, 2).join(u'.'), parts.mid(2).join(u'.'));
}

bool DeviceUsageReporter::ping() {
    // Tested before the body is built, so without a server no fingerprint is worked out or written
    // to the user defaults.
    if (!isConfigured())
        return false;
    send(QLatin1String(pingPath), QJsonObject{{"appId", appId},
                                              {"fingerprint", deviceFingerprint()},
                                              {"deviceName", deviceName()},
                                              {"os", "Linux"},
                                              {"model", "PC"}});
    return true;
}

bool DeviceUsageReporter::reportUsage(int amount) {
    if (!isConfigured())
        return false;
    send(QLatin1String(usagePath), QJsonObject{{"appId", appId},
                                               {"fingerprint", deviceFingerprint()},
                                               {"amount", amount},
                                               {"appVersion", appVersionString()}});
    return true;
}

void DeviceUsageReporter::send(const QString& path, const QJsonObject& body) {
    HttpRequest request;
    request.url = MakerServer::endpoint(serverUrl_, path);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutMs = requestTimeoutMs;
    // The reply is awaited on the reporter's thread, and dropped if the reporter is gone by then: a caller on
    // another thread hands over first.
    QMetaObject::invokeMethod(this, [this, request, path] {
        whenReady(this, session_.send(request), [this, path](const HttpSession::Result& reply) {
            // The path tells the two reports apart. Only a ping's status is compared with 200 for
            // the console; a usage report's status is passed on through reportFinished alone.
            const bool isPing = path == QLatin1String(pingPath);
            if (!reply) {
                qInfo().noquote() << (isPing ? "[DeviceUsageReporter] ❌ Device ping failed:"
                                             : "[DeviceUsageReporter] ❌ Usage report failed:")
                                  << reply.error().description();
            } else if (isPing && reply->status != 200) {
                qInfo().noquote() << "[DeviceUsageReporter] ❌ Device ping failed with status"
                                  << reply->status;
            }
            Q_EMIT reportFinished(path, reply ? reply->status : 0);
        });
    });
}
