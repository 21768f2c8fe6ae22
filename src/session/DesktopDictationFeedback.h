/*
 * Implements the dictation's feedback interface on top of the indicator window, the recording
 * coordinator and the sound service. QObject has to stay the first base class, because Qt's
 * meta-object compiler requires it under multiple inheritance.
 */
#pragma once

#include "session/DictationFeedback.h"

#include <QObject>

class SoundEffectService;
class UnifiedRecordingCoordinator;
class UnifiedRecordingIndicatorWindow;

// The recording indicator, the cue sounds and the dictation's alerts on the desktop.
class DesktopDictationFeedback final : public QObject, public DictationFeedback {
    Q_OBJECT
public:
    DesktopDictationFeedback(UnifiedRecordingIndicatorWindow& indicator,
                             UnifiedRecordingCoordinator& recording, SoundEffectService& sounds,
                             QObject* parent = nullptr);

    void showIndicator(bool isRecording, bool isProcessing, bool isLocal) override;
    void hideIndicator() override;
    void setIndicatorRecording(bool recording, TranscriptionMode mode) override;
    void setIndicatorProcessing(bool processing, TranscriptionMode mode) override;
    void playStartSound() override;
    void playStopSound() override;
    void showAlert(const DictationAlert& alert, std::function<void(int)> answered) override;

private:
    // The three services are borrowed: a QObject parent may own this object, but this object never
    // deletes them, and they must outlive it.
    UnifiedRecordingIndicatorWindow& indicator_;
    UnifiedRecordingCoordinator& recording_;
    SoundEffectService& sounds_;
};
