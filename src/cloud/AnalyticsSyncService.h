#pragma once

#include "cloud/HttpSession.h"

#include <QFuture>
#include <QUrl>

#include <atomic>

class Clock;
class DatabaseManager;
class DeviceUsageReporter;
class HistoryStore;
class SettingsRowStore;

// Tells the maker's server how many words were dictated since the last report, at most about once an
// hour and only while the user shares usage statistics. Only the word count and the device fingerprint
// leave the machine. One report runs at a time: a start while one is in flight ends at once, so no row is
// counted twice.
class AnalyticsSyncService {
public:
    enum class Outcome {
        alreadyRunning, // another run is in flight
        notConfigured,  // no server address in this build
        disabled,       // the user switched statistics off
        notDue,         // the last report is less than an hour old
        nothingToReport,
        reported,
        failed, // read, send or marking failed; nothing moved
    };

    static constexpr double syncInterval = 3600; // seconds
    static constexpr auto usagePath = "/api/device/usage";
    static constexpr int requestTimeoutMs = 60000;
    static constexpr qint64 appId = 1;

    AnalyticsSyncService(DatabaseManager& manager, HistoryStore& history, SettingsRowStore& settings,
                         DeviceUsageReporter& reporter, const QUrl& serverUrl, Clock& clock,
                         HttpSession& session);

    // Decides on the caller's thread whether a report is due and runs it in the background; callers may
    // ignore the future, which finishes when the run ends.
    QFuture<Outcome> syncStats();

private:
    QFuture<Outcome> performSync();

    DatabaseManager& manager_;
    HistoryStore& history_;
    SettingsRowStore& settings_;
    DeviceUsageReporter& reporter_;
    const QUrl serverUrl_;
    Clock& clock_;
    HttpSession& session_;
    std::atomic<bool> running_ = false;
};
