#pragma once

#include "capture/AudioRecorderError.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What the dictation needs of the microphone recorder.
class DictationRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRecording() const = 0;
    // done(true) once the recording has begun, done(false) when it could not start; on this object's thread.
    virtual void startRecording(std::function<void(bool started)> done) = 0;
    // Stops the running recording (a stop the user asked for); done() once the file is complete.
    virtual void stopRecording(std::function<void()> done) = 0;
    virtual double currentTime() const = 0; // seconds recorded so far; 0 when nothing records
    // The last recording's file when it exists and is larger than 499 bytes.
    virtual std::optional<QString> recordedFileURL() const = 0;
    // False when voice detection heard no speech in the last recording: there is nothing to transcribe.
    virtual bool heardSpeech() const = 0;

Q_SIGNALS:
    void isRecordingChanged(bool isRecording);
    void recordingFailed(AudioRecorderError error);
};
