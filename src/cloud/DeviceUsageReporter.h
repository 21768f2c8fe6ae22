#pragma once

#include <QObject>

// Tells the maker's server how much the program was used on this device. Fire-and-forget.
class DeviceUsageReporter : public QObject {
    Q_OBJECT
public:
    static DeviceUsageReporter& shared();

    // Adds amount transcriptions to this device's usage; call from the main thread.
    void reportUsage(int amount);
};
