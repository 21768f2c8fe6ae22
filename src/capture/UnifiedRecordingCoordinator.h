#pragma once

#include <QObject>

// The phase of the current dictation as the session marks it: recording, processing, and whether the
// recording is transcribed on the device or in the cloud. Writes land on the main thread one turn later,
// in the order they were made, from whichever thread they come.
class UnifiedRecordingCoordinator : public QObject {
    Q_OBJECT
public:
    enum class TranscriptionMode { cloud, local };

    explicit UnifiedRecordingCoordinator(QObject* parent = nullptr);

    bool isRecording() const { return isRecording_; }
    bool isProcessing() const { return isProcessing_; }
    TranscriptionMode transcriptionMode() const { return transcriptionMode_; }

    void setRecording(bool recording, TranscriptionMode mode);
    void setProcessing(bool processing, TranscriptionMode mode);

Q_SIGNALS:
    void isRecordingChanged(bool recording);
    void isProcessingChanged(bool processing);
    void transcriptionModeChanged(UnifiedRecordingCoordinator::TranscriptionMode mode);

private:
    bool isRecording_ = false;
    bool isProcessing_ = false;
    TranscriptionMode transcriptionMode_ = TranscriptionMode::cloud;
};
