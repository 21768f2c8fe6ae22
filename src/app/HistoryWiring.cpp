#include "app/HistoryWiring.h"

#include "cloud/DeviceUsageReporter.h"
#include "history/LocalTranscriptionManager.h"

void wireHistoryReports(LocalTranscriptionManager& history, DeviceUsageReporter& reporter) {
    QObject::connect(&history, &LocalTranscriptionManager::transcriptionSaved, &reporter,
                     [&reporter] { reporter.reportUsage(1); });
}
