#pragma once

#include "capture/UnifiedRecordingCoordinator.h"

#include <QObject>

// The recording indicator's own copy of the dictation phase; its content redraws when it changes.
class UnifiedRecordingIndicatorState : public QObject {
    Q_OBJECT
public:
    using TranscriptionMode = UnifiedRecordingCoordinator::TranscriptionMode;

    explicit UnifiedRecordingIndicatorState(QObject* parent = nullptr) : QObject(parent) {}

    bool isRecording() const { return isRecording_; }
    bool isProcessing() const { return isProcessing_; }
    TranscriptionMode transcriptionMode() const { return transcriptionMode_; }

    // Assigns all three in this order; every assignment is announced, also when nothing changed.
    void update(bool isRecording, bool isProcessing, TranscriptionMode mode);

Q_SIGNALS:
    void isRecordingChanged(bool recording);
    void isProcessingChanged(bool processing);
    void transcriptionModeChanged(UnifiedRecordingCoordinator::TranscriptionMode mode);

private:
    bool isRecording_ = false;
    bool isProcessing_ = false;
    TranscriptionMode transcriptionMode_ = TranscriptionMode::cloud;
};
