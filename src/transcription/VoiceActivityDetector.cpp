/*
 * Keeps the detector's configuration and announces each change by signal, including the temporary
 * one made while the mode menu is open.
 */
#include "transcription/VoiceActivityDetector.h"

VoiceActivityDetector::VoiceActivityDetector() : stateStartTime_(QDateTime::currentDateTime()) {
    energyHistory_.reserve(historySize_);
}

void VoiceActivityDetector::setConfiguration(const VADConfiguration& configuration) {
    configuration_ = configuration;
    Q_EMIT configurationChanged(configuration_);
}

// With a silence duration of 1.0, opening saves 1.0 and sets 10.0, and closing puts 1.0 back. Only
// that field is replaced, so other settings changed in between survive.
void VoiceActivityDetector::setModeMenuOpen(bool open) {
    isModeMenuOpen_ = open;
    VADConfiguration changed = configuration_;
    if (open) {
        originalSilenceThreshold_ = configuration_.silenceDurationThreshold;
        changed.silenceDurationThreshold = modeMenuSilenceDuration;
    } else {
        changed.silenceDurationThreshold = originalSilenceThreshold_;
    }
    setConfiguration(changed);
}
