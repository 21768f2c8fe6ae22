#include "capture/RecordingProcessor.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr qsizetype frameBytes = RecordingProcessor::frameSamples * 2;
constexpr qsizetype marginBytes =
    qsizetype(RecordingProcessor::sampleRate) * RecordingProcessor::marginMs / 1000 * 2;
// The detector's single frames also fire on noise and clicks: speech is where most of the last 200 ms
// were voiced.
constexpr int windowFrames = 20;
constexpr int voicedInWindow = 12;

webrtc::AudioProcessing* makeProcessing() {
    return webrtc::AudioProcessing::Create();
}

#if defined(__x86_64__)
__attribute__((target("avx"))) void zeroUpperAvx() {
    _mm256_zeroupper();
}
#endif

// The processing library is plain SSE code that calls libm's AVX code for every spectrum bin. When
// earlier code on this thread left the upper halves of the vector registers in use, each of those calls
// pays a state transition, which made the suppression cost five times its own work.
void clearUpperVectorState() {
#if defined(__x86_64__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperAvx();
#endif
}

// Runs one frame through the processing; true when its voice detector heard speech.
bool run(webrtc::AudioProcessing& processing, qint16* samples) {
    webrtc::AudioFrame frame;
    frame.sample_rate_hz_ = RecordingProcessor::sampleRate;
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = RecordingProcessor::frameSamples;
    std::memcpy(frame.data_, samples, RecordingProcessor::frameSamples * sizeof(qint16));
    clearUpperVectorState();
    processing.ProcessStream(&frame);
    std::memcpy(samples, frame.data_, RecordingProcessor::frameSamples * sizeof(qint16));
    return processing.voice_detection()->is_enabled() && processing.voice_detection()->stream_has_voice();
}

} // namespace

void RecordingProcessor::ProcessingFree::operator()(webrtc::AudioProcessing* processing) const {
    delete processing;
}

int RecordingProcessor::suppressionLevel(float strength) {
    // light 0.3, medium 0.5 and strong 0.8 take the three strongest levels.
    return strength < 0.4f ? 1 : strength < 0.65f ? 2 : 3;
}

int RecordingProcessor::speechLikelihood(float sensitivity) {
    // More sensitive takes less evidence.
    return std::clamp(3 - int(std::floor(std::clamp(sensitivity, 0.0f, 1.0f) * 4.0f)), 0, 3);
}

RecordingProcessor::RecordingProcessor(const AudioProcessing& settings) : settings_(settings) {
    if (settings_.inputGain != 0.0f)
        gainFactor_ = std::pow(10.0f, settings_.inputGain / 20.0f);
    if (settings_.noiseSuppressionEnabled) {
        denoise_.reset(makeProcessing());
        denoise_->noise_suppression()->set_level(
            webrtc::NoiseSuppression::Level(suppressionLevel(settings_.noiseSuppressionStrength)));
        denoise_->noise_suppression()->Enable(true);
    }
    if (settings_.vadEnabled) {
        // The decision runs on its own copy of the signal, so detection alone leaves the samples as they are.
        detector_.reset(makeProcessing());
        detector_->voice_detection()->set_likelihood(
            webrtc::VoiceDetection::Likelihood(speechLikelihood(settings_.vadSensitivity)));
        detector_->voice_detection()->set_frame_size_ms(10);
        detector_->voice_detection()->Enable(true);
    }
}

RecordingProcessor::~RecordingProcessor() = default;

bool RecordingProcessor::changesSamples() const {
    return gainFactor_ != 1.0f || denoise_ || detector_;
}

void RecordingProcessor::applyGain(qint16* samples, int count) const {
    if (gainFactor_ == 1.0f)
        return;
    for (int i = 0; i < count; ++i)
        samples[i] = qint16(std::clamp(std::lround(float(samples[i]) * gainFactor_), -32768L, 32767L));
}

QByteArray RecordingProcessor::process(const QByteArray& pcm) {
    if (!changesSamples())
        return pcm;
    partial_.append(pcm);
    out_.clear();
    qsizetype offset = 0;
    while (partial_.size() - offset >= frameBytes) {
        processFrame(partial_.mid(offset, frameBytes));
        offset += frameBytes;
    }
    partial_.remove(0, offset);
    return out_;
}

QByteArray RecordingProcessor::finish() {
    out_.clear();
    if (!changesSamples())
        return out_;
    if (!partial_.isEmpty()) {
        // The last part-frame goes through the same processing, padded with silence that is not written.
        const qsizetype real = partial_.size() & ~qsizetype(1);
        QByteArray frame = partial_.left(real);
        frame.resize(frameBytes, '\0');
        partial_.clear();
        processFrame(frame);
        // The frame just processed ends whichever buffer holds it last.
        (heldSilence_.isEmpty() ? out_ : heldSilence_).chop(frameBytes - real);
    }
    if (detector_ && spoke_) {
        // The margin counts from the last voiced frame, which may lie in what was written already.
        const qsizetype held = heldSilence_.size();
        out_.append(heldSilence_.left(std::clamp(held - sinceVoiced_ + marginBytes, qsizetype(0), held)));
    }
    heldSilence_.clear();
    return out_;
}

void RecordingProcessor::processFrame(QByteArray frame) {
    auto* samples = reinterpret_cast<qint16*>(frame.data());
    applyGain(samples, frameSamples);
    bool speech = false;
    if (detector_) {
        QByteArray copy = frame;
        speech = run(*detector_, reinterpret_cast<qint16*>(copy.data()));
    }
    if (denoise_)
        run(*denoise_, samples);
    if (!detector_) {
        out_.append(frame);
        return;
    }
    recentVoiced_ = (recentVoiced_ << 1 | quint32(speech)) & ((1u << windowFrames) - 1);
    heldSilence_.append(frame);
    sinceVoiced_ = speech ? 0 : sinceVoiced_ + frameBytes;
    // Before the first speech only the margin that may precede it (and the window) is kept.
    constexpr qsizetype lead = marginBytes + frameBytes * windowFrames;
    if (!spoke_ && heldSilence_.size() > lead)
        heldSilence_.remove(0, heldSilence_.size() - lead);
    if (std::popcount(recentVoiced_) < voicedInWindow)
        return;
    if (!spoke_) {
        // The margin counts from the window's first voiced frame.
        const qsizetype keep = marginBytes + frameBytes * std::bit_width(recentVoiced_);
        if (heldSilence_.size() > keep)
            heldSilence_.remove(0, heldSilence_.size() - keep);
    }
    spoke_ = true;
    out_.append(heldSilence_);
    heldSilence_.clear();
}
