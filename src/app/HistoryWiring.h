#pragma once

class ActivityManager;
class AnalyticsSyncService;
class DeviceUsageReporter;
class LocalTranscriptionManager;

// Every row saved to the history sends one usage report. The history itself knows nothing of reports, so
// the two meet here.
void wireHistoryReports(LocalTranscriptionManager& history, DeviceUsageReporter& reporter);

// Every row saved to the history, whichever way it came (dictation, cloud, file), is counted once in the
// statistics.
void wireHistoryStatistics(LocalTranscriptionManager& history, ActivityManager& activity);

// Every row saved to the history starts the statistics' sync in the background, after it was counted.
void wireHistorySync(LocalTranscriptionManager& history, AnalyticsSyncService& analytics);
