#pragma once

class ActivityManager;
class DeviceUsageReporter;
class LocalTranscriptionManager;

// Every row saved to the history sends one usage report. The history itself knows nothing of reports, so
// the two meet here.
void wireHistoryReports(LocalTranscriptionManager& history, DeviceUsageReporter& reporter);

// Every row saved to the history, whichever way it came (dictation, cloud, file), is counted once in the
// statistics.
void wireHistoryStatistics(LocalTranscriptionManager& history, ActivityManager& activity);
