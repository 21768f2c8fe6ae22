/*
 * Stores and announces the values one by one, so a slot called directly by isRecordingChanged
 * still reads the old processing flag and mode.
 */
#include "capture/UnifiedRecordingIndicatorState.h"

void UnifiedRecordingIndicatorState::update(bool isRecording, bool isProcessing, TranscriptionMode mode) {
    isRecording_ = isRecording;
    Q_EMIT isRecordingChanged(isRecording);
    isProcessing_ = isProcessing;
    Q_EMIT isProcessingChanged(isProcessing);
    transcriptionMode_ = mode;
    Q_EMIT transcriptionModeChanged(mode);
}
