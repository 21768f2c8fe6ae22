/*
 * Hangs usage reports, statistics and the statistics' sync on the history's transcriptionSaved
 * signal. Direct slots run in the order they were connected, so wireHistoryStatistics has to be
 * called before wireHistorySync for a sync to include the row just saved.
 */
#include "app/HistoryWiring.h"

#include "cloud/AnalyticsSyncService.h"
#include "cloud/DeviceUsageReporter.h"
#include "history/ActivityManager.h"
#include "history/LocalTranscriptionManager.h"

void wireHistoryReports(LocalTranscriptionManager& history, DeviceUsageReporter& reporter) {
    QObject::connect(&history, &LocalTranscriptionManager::transcriptionSaved, &reporter,
                     [&reporter] { reporter.reportUsage(1); });
}

void wireHistoryStatistics(LocalTranscriptionManager& history, ActivityManager& activity) {
    // The history is its own context here, so the connection lasts as long as the history does and
    // the captured activity manager must outlive it.
    QObject::connect(&history, &LocalTranscriptionManager::transcriptionSaved, &history,
                     [&activity](const LocalTranscription& record) {
                         activity.addTimeSaved(record.text, record.duration);
                     });
}

void wireHistorySync(LocalTranscriptionManager& history, AnalyticsSyncService& analytics) {
    QObject::connect(&history, &LocalTranscriptionManager::transcriptionSaved, &history,
                     [&analytics] { analytics.syncStats(); });
}
