#pragma once

#include "cloud/HttpSession.h"

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class DeviceIdentity;
class UserDefaults;

// Gives this computer a stable anonymous identity and tells the maker's server about it: a ping when the
// program starts and a usage report for every transcription saved to the history. No report carries any
// dictated text. Without a configured server address nothing is sent. Safe to call from any thread; the
// outcome is announced on the reporter's own (main) thread.
class DeviceUsageReporter : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 appId = 1;
    static constexpr auto fallbackIdentifierKey = "c_device_uuid_fallback";
    static constexpr auto pingPath = "/api/device/ping";
    static constexpr auto usagePath = "/api/device/usage";
    static constexpr int requestTimeoutMs = 15000;

    DeviceUsageReporter(DeviceIdentity& identity, UserDefaults& defaults, const QUrl& serverUrl,
                        HttpSession& session, QObject* parent = nullptr);

    // Computed on first read, then kept for the process. The fingerprint is the system's UUID-shaped
    // identifier, else a random UUID kept in the user defaults.
    QString deviceFingerprint();
    QString deviceName();

    // "v" + short version + "." + build, e.g. "v2.3.41"; missing parts read as "1.0" and "1".
    static QString appVersionString();
    static QString appVersionString(const QString& shortVersion, const QString& build);

    QUrl serverUrl() const { return serverUrl_; }
    bool isConfigured() const { return !serverUrl_.isEmpty(); }

    // Fire-and-forget; failures only write a console line. Each returns whether a request went out.
    bool ping();
    bool reportUsage(int amount);

Q_SIGNALS:
    // A request ended: its path and HTTP status, or 0 when no HTTP reply arrived.
    void reportFinished(const QString& path, int httpStatus);

private:
    void send(const QString& path, const QJsonObject& body);

    DeviceIdentity& identity_;
    UserDefaults& defaults_;
    HttpSession& session_;
    const QUrl serverUrl_;
    QMutex mutex_;
    std::optional<QString> fingerprint_;
    std::optional<QString> deviceName_;
};
