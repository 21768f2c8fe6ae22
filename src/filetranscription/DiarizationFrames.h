#pragma once

// The frames of a recording, their voice features and its speech regions: what the diarization works on,
// read one block of the file at a time.
#include "filetranscription/DiarizationService.h"
#include "transcription/WavReader.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <cmath>
#include <complex>
#include <expected>
#include <functional>
#include <numbers>
#include <vector>

namespace DiarizationFrames {

constexpr int frameLength = 400; // 25 ms
constexpr int frameHop = 160;    // 10 ms
constexpr int fftSize = 512;
constexpr int melBands = 40;
constexpr int cepstra = 20;              // c1..c20; c0 follows loudness, not the voice
constexpr int featureSize = 2 * cepstra; // with deltas
constexpr int framesPerSecond = DiarizationService::sampleRate / frameHop;

// Speech detection: a frame is speech when it stands this far above the running noise floor and above an
// absolute level; speech goes on for the hangover after the last such frame, which bridges the pauses
// between words.
constexpr double speechAboveFloorDb = 10.0;
constexpr double quietestSpeechDb = -50.0;
constexpr double floorRiseDbPerFrame = 0.01; // the floor follows a rising background at 1 dB/s
constexpr int hangoverFrames = 25;
constexpr int shortestRegionFrames = 20; // clicks and breaths below 0.2 s are not speech

using Error = DiarizationService::Error;

// The samples of a WAV file as 16 kHz mono floats, one block at a time.
class BlockReader {
public:
    std::expected<void, Error> open(const QString& path) {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly))
            return std::unexpected(Error{QStringLiteral("cannot open ") + path});
        const auto format = readWAVFormat(file_.read(1 << 20));
        if (!format)
            return std::unexpected(Error{format.error().description()});
        format_ = *format;
        const bool pcm16 = format_.formatTag == 1 && format_.bitsPerSample == 16;
        const bool float32 = format_.formatTag == 3 && format_.bitsPerSample == 32;
        if (!(pcm16 || float32) || format_.channels < 1 ||
            format_.sampleRate != DiarizationService::sampleRate)
            return std::unexpected(Error{QStringLiteral("the working WAV is not 16 kHz PCM")});
        frameBytes_ = format_.channels * format_.bitsPerSample / 8;
        remaining_ = (file_.size() - format_.dataOffset) / frameBytes_ * frameBytes_;
        return rewind();
    }

    std::expected<void, Error> rewind() {
        if (!file_.seek(format_.dataOffset))
            return std::unexpected(Error{QStringLiteral("cannot read ") + file_.fileName()});
        left_ = remaining_;
        return {};
    }

    // Appends up to frames samples; false at the end of the data.
    bool read(std::vector<float>& out, qint64 frames) {
        const qint64 bytes = std::min(left_, frames * frameBytes_);
        if (bytes <= 0)
            return false;
        const QByteArray block = file_.read(bytes);
        if (block.isEmpty())
            return false;
        left_ -= block.size();
        const qsizetype count = block.size() / frameBytes_;
        const char* data = block.constData();
        for (qsizetype i = 0; i < count; ++i) {
            float sum = 0;
            for (int c = 0; c < format_.channels; ++c) {
                const char* at = data + i * frameBytes_ + c * format_.bitsPerSample / 8;
                sum += format_.formatTag == 1 ? qFromLittleEndian<qint16>(at) / 32768.0f
                                              : qFromLittleEndian<float>(at);
            }
            out.push_back(sum / static_cast<float>(format_.channels));
        }
        return true;
    }

private:
    QFile file_;
    WavFormat format_;
    qint64 frameBytes_ = 2;
    qint64 remaining_ = 0;
    qint64 left_ = 0;
};

// Calls onFrame(frame samples, frame index) for every whole frame of the file; false when stopped.
inline bool forEachFrame(BlockReader& reader, const std::function<bool()>& stopped,
                         const std::function<void(const float*, int)>& onFrame) {
    std::vector<float> buffer;
    std::size_t offset = 0; // of the next frame in buffer
    int index = 0;
    for (;;) {
        if (stopped())
            return false;
        const bool more = reader.read(buffer, DiarizationService::sampleRate);
        while (offset + frameLength <= buffer.size()) {
            onFrame(buffer.data() + offset, index++);
            offset += frameHop;
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        offset = 0;
        if (!more)
            return true;
    }
}

class Mfcc {
public:
    Mfcc() {
        for (int i = 0; i < frameLength; ++i)
            window_[i] =
                static_cast<float>(0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (frameLength - 1)));
        for (int k = 0; k < fftSize / 2; ++k)
            twiddle_[k] = std::polar(1.0f, static_cast<float>(-2 * std::numbers::pi * k / fftSize));
        const auto mel = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
        const auto hz = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
        const double low = mel(20.0);
        const double high = mel(DiarizationService::sampleRate / 2.0);
        std::array<double, melBands + 2> edges{};
        for (int b = 0; b < melBands + 2; ++b)
            edges[b] = hz(low + (high - low) * b / (melBands + 1)) * fftSize / DiarizationService::sampleRate;
        for (int b = 0; b < melBands; ++b) {
            for (int k = 0; k <= fftSize / 2; ++k) {
                const double rise = (k - edges[b]) / (edges[b + 1] - edges[b]);
                const double fall = (edges[b + 2] - k) / (edges[b + 2] - edges[b + 1]);
                filters_[b][k] = static_cast<float>(std::max(0.0, std::min(rise, fall)));
            }
        }
        for (int c = 0; c < cepstra; ++c)
            for (int b = 0; b < melBands; ++b)
                dct_[c][b] = static_cast<float>(std::cos(std::numbers::pi * (c + 1) * (b + 0.5) / melBands) *
                                                std::sqrt(2.0 / melBands));
    }

    std::array<float, cepstra> operator()(const float* frame) {
        std::array<std::complex<float>, fftSize> x{};
        for (int i = 0; i < frameLength; ++i) {
            const float emphasised = frame[i] - 0.97f * (i > 0 ? frame[i - 1] : frame[i]);
            x[bitReversed(i)] = emphasised * window_[i];
        }
        for (int size = 2; size <= fftSize; size *= 2) {
            const int step = fftSize / size;
            for (int start = 0; start < fftSize; start += size) {
                for (int k = 0; k < size / 2; ++k) {
                    const std::complex<float> t = twiddle_[k * step] * x[start + k + size / 2];
                    x[start + k + size / 2] = x[start + k] - t;
                    x[start + k] += t;
                }
            }
        }
        std::array<float, fftSize / 2 + 1> power{};
        for (int k = 0; k <= fftSize / 2; ++k)
            power[k] = std::norm(x[k]);
        std::array<float, melBands> logMel{};
        for (int b = 0; b < melBands; ++b) {
            float sum = 0;
            for (int k = 0; k <= fftSize / 2; ++k)
                sum += filters_[b][k] * power[k];
            logMel[b] = std::log(std::max(sum, 1e-10f));
        }
        std::array<float, cepstra> out{};
        for (int c = 0; c < cepstra; ++c)
            out[c] = std::inner_product(logMel.begin(), logMel.end(), dct_[c].begin(), 0.0f);
        return out;
    }

private:
    static int bitReversed(int i) {
        int r = 0;
        for (int bit = 1; bit < fftSize; bit <<= 1)
            r = (r << 1) | ((i & bit) ? 1 : 0);
        return r;
    }

    std::array<float, frameLength> window_{};
    std::array<std::complex<float>, fftSize / 2> twiddle_{};
    std::array<std::array<float, fftSize / 2 + 1>, melBands> filters_{};
    std::array<std::array<float, melBands>, cepstra> dct_{};
};

struct Region {
    int begin; // frames, end exclusive
    int end;
};

// Finds the speech regions from the loudness of one frame after another, so no frame's loudness is kept.
class SpeechRegions {
public:
    void add(double e) {
        if (t_ == 0)
            floor_ = e;
        floor_ = e < floor_ ? e : floor_ + floorRiseDbPerFrame;
        if (e > floor_ + speechAboveFloorDb && e > quietestSpeechDb)
            hang_ = hangoverFrames;
        else if (hang_ > 0)
            --hang_;
        else {
            close(t_++);
            return;
        }
        if (start_ < 0)
            start_ = t_;
        ++t_;
    }

    std::vector<Region> finish() {
        close(t_);
        return std::move(regions_);
    }

private:
    void close(int end) {
        if (start_ >= 0 && end - start_ >= shortestRegionFrames)
            regions_.push_back({start_, end});
        start_ = -1;
    }

    std::vector<Region> regions_;
    double floor_ = 0;
    int hang_ = 0;
    int start_ = -1;
    int t_ = 0;
};

} // namespace DiarizationFrames
