#pragma once

#include "transcription/VADConfiguration.h"

#include <QDateTime>
#include <QList>
#include <QObject>

enum class VADState { silence, possibleSpeech, speech, possibleSilence };

// The voice activity detector's configuration and state. No audio reaches it; while a recording's mode menu
// is open the silence duration is stretched so that choosing a mode does not count as the end of speech.
class VoiceActivityDetector : public QObject {
    Q_OBJECT
public:
    VoiceActivityDetector();

    bool isVoiceDetected() const { return isVoiceDetected_; }
    float voiceActivityLevel() const { return voiceActivityLevel_; }
    VADState currentState() const { return currentState_; }

    const VADConfiguration& configuration() const { return configuration_; }
    void setConfiguration(const VADConfiguration& configuration);

    void setModeMenuOpen(bool open);
    bool isModeMenuOpen() const { return isModeMenuOpen_; }

Q_SIGNALS:
    void configurationChanged(const VADConfiguration& configuration);

private:
    static constexpr double modeMenuSilenceDuration = 10.0;

    bool isVoiceDetected_ = false;
    float voiceActivityLevel_ = 0.0f;
    VADConfiguration configuration_;
    VADState currentState_ = VADState::silence;
    double originalSilenceThreshold_ = 1.0;
    bool isModeMenuOpen_ = false;
    QDateTime stateStartTime_;
    QList<float> energyHistory_;
    int historySize_ = 50;
};
