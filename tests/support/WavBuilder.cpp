/*
 * Assembles 16-bit PCM WAV data in memory for tests. silence(), tone() and samples() append to one
 * buffer of interleaved samples and return the builder, so calls chain and play in call order.
 * bytes() puts a header sized from that buffer in front of it, and writeTo() saves the result.
 */
#include "support/WavBuilder.h"

#include "support/LittleEndian.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <numbers>

WavBuilder::WavBuilder(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {}

WavBuilder& WavBuilder::silence(double seconds) {
    // Rounds to whole frames before multiplying by the channels, so the channels stay aligned: 0.5
    // s of 16 kHz stereo adds 8000 frames, or 16000 values.
    pcm_.resize(pcm_.size() + static_cast<qsizetype>(std::lround(seconds * sampleRate_)) * channels_, 0);
    return *this;
}

WavBuilder& WavBuilder::tone(double seconds, double frequencyHz, double amplitude) {
    const auto frames = static_cast<qsizetype>(std::lround(seconds * sampleRate_));
    // Clamping the amplitude keeps the rounded sample within int16_t.
    const double peak = std::clamp(amplitude, 0.0, 1.0) * 32767.0;
    for (qsizetype i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(
            std::lround(peak * std::sin(2 * std::numbers::pi * frequencyHz * i / sampleRate_)));
        for (int c = 0; c < channels_; ++c)
            pcm_.append(v);
    }
    return *this;
}

// The values have to be interleaved already when there is more than one channel.
WavBuilder& WavBuilder::samples(const QVector<int16_t>& samples) {
    pcm_.append(samples);
    return *this;
}

double WavBuilder::durationSeconds() const {
    return double(pcm_.size()) / channels_ / sampleRate_;
}

QByteArray WavBuilder::header(int sampleRate, int channels, uint32_t dataBytes) {
    QByteArray out;
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, hence 36 plus
    // the data.
    appendLittleEndian<uint32_t>(out, 36 + dataBytes);
    out.append("WAVE");
    out.append("fmt ");
    appendLittleEndian<uint32_t>(out, 16);
    appendLittleEndian<uint16_t>(out, 1); // PCM
    appendLittleEndian<uint16_t>(out, static_cast<uint16_t>(channels));
    appendLittleEndian<uint32_t>(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second, at 2 bytes per sample: 16 kHz mono gives 32000.
    appendLittleEndian<uint32_t>(out, static_cast<uint32_t>(sampleRate * channels * 2));
    appendLittleEndian<uint16_t>(out, static_cast<uint16_t>(channels * 2));
    appendLittleEndian<uint16_t>(out, 16);
    out.append("data");
    appendLittleEndian<uint32_t>(out, dataBytes);
    return out;
}

QByteArray WavBuilder::bytes() const {
    QByteArray out = header(sampleRate_, channels_, static_cast<uint32_t>(pcm_.size() * 2));
    for (int16_t s : pcm_)
        appendLittleEndian<uint16_t>(out, static_cast<uint16_t>(s));
    return out;
}

bool WavBuilder::writeTo(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = bytes();
    return f.write(data) == data.size();
}
