/*
 * Reports dictated words in two stages. syncStats runs the cheap checks on the caller's thread and
 * holds running_ from the first check after the address until the outcome is known. performSync
 * then reads the unsynced rows on a pool thread, sends their total, and marks them once the server
 * accepts. The stored sync time moves only when a run ends without failure, so a failed run stays
 * due.
 */
#include "cloud/AnalyticsSyncService.h"

#include "cloud/DeviceUsageReporter.h"
#include "cloud/MakerServer.h"
#include "history/HistoryStore.h"
#include "platform/Clock.h"
#include "settings/SettingsRowStore.h"
#include "settings/UsageStatsSetting.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

AnalyticsSyncService::AnalyticsSyncService(DatabaseManager& manager, HistoryStore& history,
                                           SettingsRowStore& settings, DeviceUsageReporter& reporter,
                                           const QUrl& serverUrl, Clock& clock, HttpSession& session)
    : manager_(manager), history_(history), settings_(settings), reporter_(reporter),
      serverUrl_(MakerServer::accepted(serverUrl)), clock_(clock), session_(session) {}

QFuture<AnalyticsSyncService::Outcome> AnalyticsSyncService::syncStats() {
    if (serverUrl_.isEmpty())
        return QtFuture::makeReadyFuture(Outcome::notConfigured);
    // Testing and setting in one atomic step lets only one of two simultaneous callers through.
    // From here on each exit has to clear the flag again, or no later report could start.
    if (running_.exchange(true))
        return QtFuture::makeReadyFuture(Outcome::alreadyRunning);
    const auto stop = [this](Outcome outcome) {
        running_ = false;
        return QtFuture::makeReadyFuture(outcome);
    };
    if (!UsageStatsSetting::load(manager_))
        return stop(Outcome::disabled);
    const std::optional<QDateTime> last = settings_.getLastStatsSync();
    // Exactly one hour is still too early: 3,600,000 ms is not due, 3,600,001 ms is. A clock set
    // back gives a negative difference, which also waits. With no stored time the report is due at
    // once.
    if (last && last->msecsTo(clock_.now()) <= qint64(syncInterval * 1000))
        return stop(Outcome::notDue);
    // The flag is cleared before the returned future finishes, so a caller that waits for it can
    // start the next run straight away.
    return performSync().then(QtFuture::Launch::Sync, [this](Outcome outcome) {
        running_ = false;
        return outcome;
    });
}

QFuture<AnalyticsSyncService::Outcome> AnalyticsSyncService::performSync() {
    // The result has three forms: nullopt when the rows could not be read, an empty id list when
    // there are none, otherwise the ids with the request that covers them.
    return QtConcurrent::run([this]() -> std::optional<std::pair<QList<QUuid>, HttpRequest>> {
               const auto rows = history_.getUnsyncedTranscriptions();
               if (!rows)
                   return std::nullopt;
               if (rows->isEmpty()) {
                   // Finding nothing also counts as a sync, so the table is not queried again for
                   // an hour.
                   settings_.setLastStatsSync(clock_.now());
                   return std::pair<QList<QUuid>, HttpRequest>{};
               }
               QList<QUuid> ids;
               qint64 words = 0;
               for (const LocalTranscription& row : *rows) {
                   ids.append(row.id);
                   // Rows of 12 and 30 words are sent as one wordCount of 42.
                   words += row.wordCount();
               }
               HttpRequest request;
               request.url = MakerServer::endpoint(serverUrl_, QLatin1String(usagePath));
               request.headers = {{"Content-Type", "application/json"}};
               request.timeoutMs = requestTimeoutMs;
               request.body = QJsonDocument(QJsonObject{{"fingerprint", reporter_.deviceFingerprint()},
                                                        {"appId", appId},
                                                        {"wordCount", words}})
                                  .toJson(QJsonDocument::Compact);
               return std::pair{ids, request};
           })
        .then(
            QtFuture::Launch::Sync,
            [this](const std::optional<std::pair<QList<QUuid>, HttpRequest>>& prepared) -> QFuture<Outcome> {
                if (!prepared)
                    return QtFuture::makeReadyFuture(Outcome::failed);
                if (prepared->first.isEmpty())
                    return QtFuture::makeReadyFuture(Outcome::nothingToReport);
                // Marking exactly the ids that were summed leaves a row added during the send for
                // the next report.
                const QList<QUuid> ids = prepared->first;
                // Async moves the continuation to the thread pool, so the database write does not
                // run on the thread that delivers the reply.
                return session_.send(prepared->second)
                    .then(QtFuture::Launch::Async, [this, ids](const HttpSession::Result& reply) {
                        // Only an exact 200 counts as accepted; the rows are reported again otherwise.
                        if (!reply || reply->status != 200)
                            return Outcome::failed;
                        if (!history_.markTranscriptionsSynced(ids))
                            return Outcome::failed;
                        settings_.setLastStatsSync(clock_.now());
                        return Outcome::reported;
                    });
            })
        .unwrap();
}
