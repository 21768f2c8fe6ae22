#pragma once

#include "transcription/GpuBackend.h"
#include "transcription/WhisperSegment.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <expected>
#include <optional>
#include <vector>

#include <whisper.h>

// The whisper.cpp engine's own failure.
enum class WhisperError { transcriptionFailed, couldNotInitializeContext, audioFormatNotSupported };

// Threads for one recognition: all processors but two, at least one and at most eight. When more threads of
// other programs are ready to run than there are processors, that count shrinks by the share of the
// processors the recognition can still expect, at least one. The others are counted on all processors
// online; a process confined to fewer expects its share of them.
int recognitionThreadCount(int processorCount, int othersRunnable, int onlineProcessorCount = 0);

// The count for this machine as it is now.
int recognitionThreadCount();

// The engines' abort callback: whether the std::atomic<bool> at flag is set.
bool stopRequested(void* flag);

// The initial prompt whisper.cpp gets: the given one (even empty), else for large models (32 or more
// decoder layers) with a fixed language "Clear <language> speech transcription.", else none.
std::optional<QString> initialPromptFor(const std::optional<QString>& prompt, const QString& language,
                                        int textLayerCount);

// The full-recognition parameters of one run: greedy, the given threads, language (null: detect), initial
// prompt (null: none) and translation, and the engine's fixed thresholds.
whisper_full_params recognitionParameters(int threads, const char* language, const char* prompt,
                                          bool translate);

// One loaded ggml model. Loading, recognition and release run one at a time; the context is freed when the
// object goes away.
class WhisperContext {
public:
    WhisperContext() = default;
    ~WhisperContext();
    WhisperContext(const WhisperContext&) = delete;
    WhisperContext& operator=(const WhisperContext&) = delete;

    // Whether a load may put the model on the GPU (GpuBackend); tests compare the two.
    enum class GpuUse { whenAvailable, never };

    // On the GPU when there is one, else, or when it fails there, on the CPU.
    std::expected<void, WhisperError> loadModel(const QString& path, GpuUse use = GpuUse::whenAvailable);

    // Timed, trimmed segments without music and blank-audio markers; empty without a model or when
    // recognition fails or stop is set. language is a code or exactly "auto" for detection.
    std::vector<WhisperSegment> fullTranscribe(const std::vector<float>& samples, const QString& language,
                                               const std::optional<QString>& prompt, bool translate,
                                               const std::atomic<bool>* stop = nullptr);

    // Frees the library context now (waiting for a running recognition).
    void release();

    bool isLoaded() const;
    // "CPU" or the GPU's name: where the loaded model runs.
    QString processorName() const;
    std::optional<QString> lastPrompt() const;

private:
    mutable QMutex mutex_;
    int run(const whisper_full_params& params, const std::vector<float>& samples);

    whisper_context* context_ = nullptr;
    QString path_;
    std::optional<GpuBackend::Device> gpu_;
    QByteArray languageCString_;
    std::optional<QString> prompt_;
    QByteArray promptCString_;
};
