/*
 * Passes the dictation's recorder calls on to AudioRecorderService and turns that service's
 * notifications into the signals of DictationRecorder. It keeps no recording state of its own, so
 * each query reflects the service at that moment.
 */
#include "session/LiveDictationRecorder.h"

#include "capture/AudioRecorderService.h"

LiveDictationRecorder::LiveDictationRecorder(AudioRecorderService& recorder, QObject* parent)
    : DictationRecorder(parent), recorder_(recorder) {
    // Signal to signal: listeners of this object get the service's value unchanged.
    connect(&recorder_, &AudioRecorderService::isRecordingChanged, this,
            &DictationRecorder::isRecordingChanged);
    // The change signal carries no value here, so the error is read back from the service. A
    // change that leaves no error emits nothing, which keeps recordingFailed for real failures.
    connect(&recorder_, &AudioRecorderService::recordingErrorChanged, this, [this] {
        if (const auto error = recorder_.recordingError())
            Q_EMIT recordingFailed(*error);
    });
}

bool LiveDictationRecorder::isRecording() const {
    return recorder_.isRecording();
}

void LiveDictationRecorder::startRecording(std::function<void(bool)> done) {
    recorder_.startRecording(std::move(done));
}

void LiveDictationRecorder::stopRecording(std::function<void()> done) {
    recorder_.stopRecording(std::move(done));
}

double LiveDictationRecorder::currentTime() const {
    return recorder_.currentTime();
}

std::optional<QString> LiveDictationRecorder::recordedFileURL() const {
    return recorder_.recordedFileURL();
}

bool LiveDictationRecorder::heardSpeech() const {
    return recorder_.heardSpeech();
}
