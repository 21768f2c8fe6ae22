#include "capture/MacAudioLevelMonitor.h"

#include "capture/AudioDeviceManager.h"
#include "platform/AudioInput.h"
#include "platform/Clock.h"
