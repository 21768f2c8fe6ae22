/*
 * Adapts an existing AudioRecorderService to the DictationRecorder interface, so that the
 * dictation depends on the interface alone.
 */
#pragma once

#include "session/DictationRecorder.h"

class AudioRecorderService;

// The microphone recorder as the dictation drives it.
class LiveDictationRecorder final : public DictationRecorder {
    Q_OBJECT
public:
    explicit LiveDictationRecorder(AudioRecorderService& recorder, QObject* parent = nullptr);

    bool isRecording() const override;
    void startRecording(std::function<void(bool)> done) override;
    void stopRecording(std::function<void()> done) override;
    double currentTime() const override;
    std::optional<QString> recordedFileURL() const override;
    bool heardSpeech() const override;

private:
    // Not owned; it must outlive this object, whose methods all go through it.
    AudioRecorderService& recorder_;
};
