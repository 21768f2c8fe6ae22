#include "cloud/DeviceUsageReporter.h"

DeviceUsageReporter& DeviceUsageReporter::shared() {
    static DeviceUsageReporter instance;
    return instance;
}

void DeviceUsageReporter::reportUsage(int amount) {
    Q_UNUSED(amount);
}
