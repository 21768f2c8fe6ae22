#include "cloud/DeviceUsageReporter.h"

#include "platform/DeviceIdentity.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUuid>

namespace {

bool isCanonicalUuid(const QString& text) {
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

bool isAcceptableServer(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1String("http") &&
           (url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback()));
}

} // namespace

DeviceUsageReporter& DeviceUsageReporter::shared() {
    static DeviceUsageReporter reporter(DeviceIdentity::system(), UserDefaults::shared(),
                                        QUrl(QStringLiteral(CORVELLAN_SERVER_URL)));
    return reporter;
}

DeviceUsageReporter::DeviceUsageReporter(DeviceIdentity& identity, UserDefaults& defaults,
                                         const QUrl& serverUrl, QObject* parent)
    : QObject(parent), identity_(identity), defaults_(defaults) {
    setServerUrl(serverUrl);
}

void DeviceUsageReporter::setServerUrl(const QUrl& serverUrl) {
    serverUrl_ = QUrl();
    if (serverUrl.isEmpty())
        return;
    if (!isAcceptableServer(serverUrl)) {
        qInfo().noquote() << "[DeviceUsageReporter] ❌ Ignoring server address that is not https:"
                          << serverUrl.toDisplayString();
        return;
    }
    serverUrl_ = serverUrl;
}

QString DeviceUsageReporter::deviceFingerprint() {
    if (fingerprint_)
        return *fingerprint_;
    if (std::optional<QString> machine = identity_.machineIdentifier();
        machine && isCanonicalUuid(*machine)) {
        fingerprint_ = *machine;
        return *fingerprint_;
    }
    const QString stored = defaults_.stringValue(QLatin1String(fallbackIdentifierKey));
    if (isCanonicalUuid(stored)) {
        fingerprint_ = stored;
    } else {
        fingerprint_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults_.setValue(QLatin1String(fallbackIdentifierKey), *fingerprint_);
    }
    return *fingerprint_;
}

QString DeviceUsageReporter::deviceName() {
    if (!deviceName_) {
        const QString name = identity_.deviceName().trimmed();
        deviceName_ = name.isEmpty() ? QStringLiteral("Unknown PC") : name;
    }
    return *deviceName_;
}

QString DeviceUsageReporter::appVersionString(const QString& shortVersion, const QString& build) {
    return QStringLiteral("v%1.%2").arg(shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion,
                                        build.isEmpty() ? QStringLiteral("1") : build);
}

QString DeviceUsageReporter::appVersionString() {
    // The project version "major.minor.patch" stands for the short version and the build number.
    const QStringList parts = QStringLiteral(CORVELLAN_VERSION).split(u'.', Qt::SkipEmptyParts);
    return appVersionString(parts.mid(0, 2).join(u'.'), parts.mid(2).join(u'.'));
}

bool DeviceUsageReporter::ping() {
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
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, amount] { reportUsage(amount); }, Qt::QueuedConnection);
        return true;
    }
    send(QLatin1String(usagePath), QJsonObject{{"appId", appId},
                                               {"fingerprint", deviceFingerprint()},
                                               {"amount", amount},
                                               {"appVersion", appVersionString()}});
    return true;
}

void DeviceUsageReporter::send(const QString& path, const QJsonObject& body) {
    QUrl url = serverUrl_;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    url.setQuery(QString());
    url.setFragment(QString());

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(requestTimeoutMs);
    QNetworkReply* reply = network_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool isPing = path == QLatin1String(pingPath);
        // An HTTP status means the server answered, whatever error Qt flags for 4xx and 5xx.
        if (status.isValid()) {
            if (isPing && status.toInt() != 200)
                qInfo().noquote() << "[DeviceUsageReporter] ❌ Device ping failed with status"
                                  << status.toInt();
        } else {
            qInfo().noquote() << (isPing ? "[DeviceUsageReporter] ❌ Device ping failed:"
                                         : "[DeviceUsageReporter] ❌ Usage report failed:")
                              << reply->errorString();
        }
        Q_EMIT reportFinished(path, status.isValid() ? status.toInt() : 0);
    });
}
