#pragma once

class DeviceUsageReporter;
class LocalTranscriptionManager;

// Every row saved to the history sends one usage report. The history itself knows nothing of reports, so
// the two meet here.
void wireHistoryReports(LocalTranscriptionManager& history, DeviceUsageReporter& reporter);
