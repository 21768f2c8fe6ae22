#pragma once

#include "core/DomainError.h"
#include "transcription/GpuBackend.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

struct parakeet_context;
struct parakeet_full_params;

// The timing of one recognised token; seconds from the start of the audio.
struct ParakeetTokenTiming {
    QString token;
    double startTime = 0.0;
    double endTime = 0.0;
    float confidence = 0.0f;

    bool operator==(const ParakeetTokenTiming&) const = default;
};

// What the recognizer heard in one file.
struct ParakeetRecognition {
    QString text;
    float confidence = 0.0f; // mean token probability
    double duration = 0.0;   // seconds of audio
    std::optional<QList<ParakeetTokenTiming>> tokenTimings;

    bool operator==(const ParakeetRecognition&) const = default;
};

// The on-device transducer recognizer for the Parakeet TDT model on whisper.cpp's transducer library. The
// model folder holds the ggml conversion of the model (the first *.bin or *.gguf file in it, by name).
class ParakeetRecognizer {
public:
    static constexpr const char* errorDomain = "ParakeetRecognizer";

    // Whether a load may put the model on the GPU (GpuBackend); tests compare the two.
    enum class GpuUse { whenAvailable, never };

    // Loads the model in folderPath, on the GPU when there is one, else, or when it fails there, on the CPU;
    // fails when the folder holds no model file or the file does not load.
    static std::expected<std::unique_ptr<ParakeetRecognizer>, DomainError>
    load(const QString& folderPath, GpuUse use = GpuUse::whenAvailable);

    // The model file load() would pick in folderPath, if any.
    static std::optional<QString> modelFileIn(const QString& folderPath);

    ~ParakeetRecognizer();
    ParakeetRecognizer(const ParakeetRecognizer&) = delete;
    ParakeetRecognizer& operator=(const ParakeetRecognizer&) = delete;

    bool isAvailable() const;
    // "CPU" or the GPU's name: where the model runs.
    QString processorName() const;

    // Reads a WAV file (any rate and channel count; resampled to 16 kHz mono) and recognises it. One call
    // at a time per recognizer. A set stop ends the recognition early, as a failure.
    std::expected<ParakeetRecognition, DomainError> transcribe(const QString& audioPath,
                                                               const std::atomic<bool>* stop = nullptr);

private:
    ParakeetRecognizer(parakeet_context* context, const QString& file, std::optional<GpuBackend::Device> gpu);
    int run(const parakeet_full_params& params, const std::vector<float>& samples);

    mutable QMutex mutex_;
    parakeet_context* context_ = nullptr;
    QString file_;
    std::optional<GpuBackend::Device> gpu_;
};
