#pragma once

#include "settings/AudioProcessing.h"

#include <QByteArray>

#include <memory>

namespace webrtc {
class AudioProcessing;
}

// The audio settings applied to the 16 kHz mono 16-bit stream on its way into the recording: input gain,
// noise suppression and, with voice activity detection, the silence before the first and after the last
// speech trimmed to a short margin. With every switch off the samples pass untouched.
class RecordingProcessor {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int frameSamples = 160; // 10 ms, the frame the processing library works in
    static constexpr int marginMs = 300;

    explicit RecordingProcessor(const AudioProcessing& settings);
    ~RecordingProcessor();
    RecordingProcessor(const RecordingProcessor&) = delete;
    RecordingProcessor& operator=(const RecordingProcessor&) = delete;

    // The samples to write now for a block of input; with voice detection on, silence is held back until
    // speech follows it.
    QByteArray process(const QByteArray& pcm);
    // What is left at the end of the recording: the rest of a frame and the margin after the last speech.
    QByteArray finish();

    // False only when voice detection ran and heard no speech in the whole recording.
    bool heardSpeech() const { return !settings_.vadEnabled || spoke_; }
    bool changesSamples() const;

    // The suppression level (0 mildest to 3 strongest) for a strength level of 0 to 1.
    static int suppressionLevel(float strength);
    // The speech likelihood the detector asks for (0 very low, which hears most, to 3 high) at a
    // sensitivity of 0 to 1.
    static int speechLikelihood(float sensitivity);

private:
    void processFrame(QByteArray frame);
    void applyGain(qint16* samples, int count) const;

    struct ProcessingFree {
        void operator()(webrtc::AudioProcessing* processing) const;
    };

    AudioProcessing settings_;
    float gainFactor_ = 1.0f;
    std::unique_ptr<webrtc::AudioProcessing, ProcessingFree> denoise_;
    std::unique_ptr<webrtc::AudioProcessing, ProcessingFree> detector_;
    QByteArray partial_;
    QByteArray out_;
    QByteArray heldSilence_;
    bool spoke_ = false;
    quint32 recentVoiced_ = 0;  // one bit per frame, the newest lowest
    qsizetype sinceVoiced_ = 0; // bytes after the last voiced frame
};
