#include "support/WavBuilder.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

void put32(QByteArray& out, uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put16(QByteArray& out, uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

WavBuilder::WavBuilder(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {}

WavBuilder& WavBuilder::silence(double seconds) {
    pcm_.resize(pcm_.size() + static_cast<qsizetype>(std::lround(seconds * sampleRate_)) * channels_, 0);
    return *this;
}

WavBuilder& WavBuilder::tone(double seconds, double frequencyHz, double amplitude) {
    const auto frames = static_cast<qsizetype>(std::lround(seconds * sampleRate_));
    const double peak = std::clamp(amplitude, 0.0, 1.0) * 32767.0;
    for (qsizetype i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(
            std::lround(peak * std::sin(2 * std::numbers::pi * frequencyHz * i / sampleRate_)));
        for (int c = 0; c < channels_; ++c)
            pcm_.append(v);
    }
    return *this;
}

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
    put32(out, 36 + dataBytes);
    out.append("WAVE");
    out.append("fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, static_cast<uint16_t>(channels));
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    put16(out, static_cast<uint16_t>(channels * 2));
    put16(out, 16);
    out.append("data");
    put32(out, dataBytes);
    return out;
}

QByteArray WavBuilder::bytes() const {
    QByteArray out = header(sampleRate_, channels_, static_cast<uint32_t>(pcm_.size() * 2));
    for (int16_t s : pcm_)
        put16(out, static_cast<uint16_t>(s));
    return out;
}

bool WavBuilder::writeTo(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = bytes();
    return f.write(data) == data.size();
}
