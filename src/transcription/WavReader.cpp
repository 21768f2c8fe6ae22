/*
 * Decodes a WAV file held in memory into mono float samples at 16 kHz. The header walk comes first
 * and yields a format whose data range is cut to the bytes present, so the sample loop can trust
 * its frame count. That loop scales each sample, averages the channels of a frame and hands the
 * result to the resampler when the rate differs. Errors from the header walk are passed on
 * unchanged.
 */
#include "transcription/WavReader.h"

#include "core/AudioResampler.h"
#include "core/TranscriptionLog.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int targetRate = 16000;
constexpr int formatPcm = 1;
constexpr int formatFloat = 3;
constexpr int formatExtensible = 0xFFFE;

quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// What a recording can have; a header outside it is damaged, and reading it would ask for absurd memory.
constexpr int minimumRate = 4000;
constexpr int maximumRate = 768000;
constexpr int maximumChannels = 32;

bool isSupported(const WavFormat& format) {
    if (format.channels < 1 || format.channels > maximumChannels || format.sampleRate < minimumRate ||
        format.sampleRate > maximumRate)
        return false;
    return (format.formatTag == formatPcm && format.bitsPerSample == 16) ||
           (format.formatTag == formatFloat && format.bitsPerSample == 32);
}

// A 16-bit sample is divided by 32768, so -32768 gives -1.0 and 16384 gives 0.5. Float samples are
// clamped, and a NaN or infinity becomes silence, since it would otherwise spoil the channel
// average and spread through the resampler.
float sampleAt(const char* p, const WavFormat& format) {
    if (format.formatTag == formatPcm)
        return float(qint16(u16(p))) / 32768.0f;
    float value;
    // Reading through u32 fixes the byte order, and memcpy reinterprets the bits without breaking
    // aliasing rules.
    const quint32 bits = u32(p);
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

} // namespace

// Integer division drops an incomplete last frame: 16-bit stereo has 4 bytes a frame, so 10 bytes
// make 2 frames. An unfilled format has a frame size of 0 and yields 0 instead of dividing by it.
qsizetype WavFormat::frameCount() const {
    const qsizetype frameBytes = qsizetype(channels) * (bitsPerSample / 8);
    return frameBytes > 0 ? dataBytes / frameBytes : 0;
}

double WavFormat::duration() const {
    return sampleRate > 0 ? double(frameCount()) / sampleRate : 0.0;
}

std::expected<WavFormat, WhisperServiceError> readWAVFormat(const QByteArray& bytes) {
    const auto unsupported = std::unexpected(WhisperServiceError::Code::audioFormatNotSupported);
    // The length is tested first so that the comparisons cannot read past the end; bytes 4 to 7
    // hold the RIFF size, which is not checked.
    if (bytes.size() < 12 || std::memcmp(bytes.constData(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.constData() + 8, "WAVE", 4) != 0)
        return unsupported;

    WavFormat format;
    bool haveFormat = false;
    qsizetype offset = 12;
    // Each chunk starts with a four-byte name and a four-byte length, so fewer than 8 remaining
    // bytes end the walk.
    while (offset + 8 <= bytes.size()) {
        const char* chunk = bytes.constData() + offset;
        const qsizetype declared = u32(chunk + 4);
        const qsizetype bodyOffset = offset + 8;
        const qsizetype available = bytes.size() - bodyOffset;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Both the declared length and the bytes present must cover the 16 bytes read below.
            if (declared < 16 || available < 16)
                return unsupported;
            const char* body = bytes.constData() + bodyOffset;
            format.formatTag = u16(body);
            format.channels = u16(body + 2);
            // A rate too large for int turns negative here and is then refused by the minimum rate
            // in isSupported.
            format.sampleRate = int(u32(body + 4));
            format.bitsPerSample = u16(body + 14);
            if (format.formatTag == formatExtensible) {
                // The real format is the first two bytes of the sub-format GUID.
                if (declared < 40 || available < 40)
                    return unsupported;
                format.formatTag = u16(body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format must come before the data, because the samples cannot be judged or
            // measured without it.
            if (!haveFormat || !isSupported(format))
                return unsupported;
            format.dataOffset = bodyOffset;
            // Writers that never finished the header leave 0 or 0xFFFFFFFF; the bytes present are the data.
            format.dataBytes = (declared == 0 || declared > available) ? available : declared;
            return format;
        }
        // Chunks are padded to an even length.
        offset = bodyOffset + declared + (declared & 1);
    }
    return unsupported;
}

std::expected<std::vector<float>, WhisperServiceError> readWAVSamples(const QByteArray& bytes) {
    const auto format = readWAVFormat(bytes);
    if (!format)
        return std::unexpected(format.error());

    const int bytesPerSample = format->bitsPerSample / 8;
    const qsizetype frames = format->frameCount();
    const char* data = bytes.constData() + format->dataOffset;
    std::vector<float> mono(std::size_t(frames), 0.0f);
    float peak = 0.0f;
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        // Samples are interleaved: in stereo, frame 3 uses samples 6 and 7. Dividing by the
        // channel count keeps the average within the range of a single sample, so 0.5 and -0.1
        // give 0.2.
        for (int channel = 0; channel < format->channels; ++channel)
            sum += sampleAt(data + (frame * format->channels + channel) * bytesPerSample, *format);
        const float value = sum / float(format->channels);
        mono[std::size_t(frame)] = value;
        peak = std::max(peak, std::abs(value));
    }
    qCDebug(lcTranscription) << "🔊 Converted" << bytes.size() << "bytes to" << mono.size()
                             << "float samples, max amplitude:" << peak;
    if (format->sampleRate == targetRate)
        return mono;
    return resampleAudio(mono, format->sampleRate, targetRate);
}
