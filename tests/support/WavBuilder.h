#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

// Builds 16-bit PCM WAV files for tests: tones, silence and raw samples.
class WavBuilder {
public:
    explicit WavBuilder(int sampleRate = 16000, int channels = 1);

    WavBuilder& silence(double seconds);
    WavBuilder& tone(double seconds, double frequencyHz, double amplitude = 0.5);
    WavBuilder& samples(const QVector<int16_t>& samples);

    const QVector<int16_t>& pcm() const { return pcm_; }
    double durationSeconds() const;

    QByteArray bytes() const;                // RIFF header and data
    bool writeTo(const QString& path) const; // false when the file cannot be written

    // A header that claims dataBytes of data, followed by whatever data the caller appends.
    static QByteArray header(int sampleRate, int channels, uint32_t dataBytes);

private:
    int sampleRate_;
    int channels_;
    QVector<int16_t> pcm_;
};
