#include "capture/MacAudioLevelMonitor.h"

#include "capture/AudioDeviceManager.h"
#include "platform/AudioInput.h"
#include "platform/Clock.h"

MacAudioLevelMonitor& MacAudioLevelMonitor::shared() {
    static MacAudioLevelMonitor monitor([] { return AudioInput::create(); },
                                        [] { return AudioDeviceManager::shared().recordingDeviceId(); },
                                        Clock::system());
    return monitor;
}
