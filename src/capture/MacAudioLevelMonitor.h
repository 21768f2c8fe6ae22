#pragma once

#include "capture/LocalAudioLevelMonitor.h"

// The level source of the classic recording indicator: the same metering as the main indicator's, in a
// stream of its own so the two indicators never start or stop each other's monitor.
class MacAudioLevelMonitor : public LocalAudioLevelMonitor {
    Q_OBJECT
public:
    using LocalAudioLevelMonitor::LocalAudioLevelMonitor;
};
