#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class DeviceIdentity;
class UserDefaults;

// Gives this computer a stable anonymous identity and tells the maker's server about it: a ping when the
// program starts and a usage report for every transcription saved to the history. No report carries any
// dictated text. Without a configured server address nothing is sent. Belongs to the main thread.
class DeviceUsageReporter : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 appId = 1;
    static constexpr auto fallbackIdentifierKey = "c_device_uuid_fallback";
    static constexpr auto pingPath = "/api/device/ping";
    static constexpr auto usagePath = "/api/device/usage";
    static constexpr int requestTimeoutMs = 15000;

    // On the system's identity, the shared user defaults and the server address of the build.
    static DeviceUsageReporter& shared();

    DeviceUsageReporter(DeviceIdentity& identity, UserDefaults& defaults, const QUrl& serverUrl,
                        QObject* parent = nullptr);

    // Computed on first read, then kept for the process.
    QString deviceFingerprint();
    QString deviceName();

    // "v" + short version + "." + build, e.g. "v2.3.41"; missing parts read as "1.0" and "1".
    static QString appVersionString();
    static QString appVersionString(const QString& shortVersion, const QString& build);

    // Only https addresses are used, and http on a loopback host; any other address disables the reports.
    QUrl serverUrl() const { return serverUrl_; }
    void setServerUrl(const QUrl& serverUrl);
    bool isConfigured() const { return serverUrl_.isValid() && !serverUrl_.isEmpty(); }

    // Fire-and-forget; failures only write a console line. Each returns whether a request goes out.
    // reportUsage may be called from any thread.
    bool ping();
    bool reportUsage(int amount);

Q_SIGNALS:
    // A request ended: its path and HTTP status, or 0 when no HTTP reply arrived.
    void reportFinished(const QString& path, int httpStatus);

private:
    void send(const QString& path, const QJsonObject& body);

    DeviceIdentity& identity_;
    UserDefaults& defaults_;
    QUrl serverUrl_;
    std::optional<QString> fingerprint_;
    std::optional<QString> deviceName_;
    QNetworkAccessManager network_;
};
