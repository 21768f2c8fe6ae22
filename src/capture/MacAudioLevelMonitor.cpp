#include "capture/MacAudioLevelMonitor.h"

#include "capture/AudioDeviceManager.h"
#include "platform/AudioInput.h"
#include "platform/Clock.h"

MacAudioLevelMonitor& MacAudioLevelMonitor::shared() {
    // Never destroyed: at exit the sound server connection is gone before static objects are.
    static auto* monitor = new MacAudioLevelMonitor(
        [] { return AudioInput::create(); }, [] { return AudioDeviceManager::shared().recordingDeviceId(); },
        Clock::system());
    return *monitor;
}
