#pragma once

#include "transcription/WhisperServiceError.h"

#include <QByteArray>

#include <expected>
#include <vector>

// The layout of a WAV file's audio, as read from its "fmt " and "data" chunks.
struct WavFormat {
    int formatTag = 0; // 1 integer PCM, 3 IEEE float (an extensible header is reported by its sub-format)
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    qsizetype dataOffset = 0; // where the samples start in the file
    qsizetype dataBytes = 0;  // sample bytes present in the file (a header claiming more is clamped)

    qsizetype frameCount() const;
    double duration() const; // seconds

    bool operator==(const WavFormat&) const = default;
};

// Walks the RIFF chunks of a complete WAV file to "fmt " and "data". Fails with audioFormatNotSupported for
// anything that is not RIFF/WAVE, lacks either chunk, or holds samples other than 16-bit integer or 32-bit
// float PCM, or whose rate (4 kHz to 768 kHz) or channel count (1 to 32) no recording has.
std::expected<WavFormat, WhisperServiceError> readWAVFormat(const QByteArray& bytes);

// The samples of a complete WAV file as mono 16 kHz floats in [-1, 1): channels are averaged and other
// sample rates are resampled with an anti-aliasing filter.
std::expected<std::vector<float>, WhisperServiceError> readWAVSamples(const QByteArray& bytes);
