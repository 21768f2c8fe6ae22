#pragma once

#include "transcription/SpeechEngine.h"
#include "transcription/WhisperCppBridge.h"

#include <QMutex>

#include <memory>
#include <optional>

// The whisper.cpp engine: one ggml model file at a time. A recognition keeps the model it started with when
// a load or an unload replaces it meanwhile.
class WhisperCppEngine final : public SpeechEngine {
public:
    // Starts from a fresh holder at once, so a model being loaded counts as held (and an unload or a new
    // load replaces it); the file counts as loaded only once the load succeeded and nothing replaced it.
    LoadResult load(const QString& modelFile) override;
    // Freeing a large model takes a while; it happens off the calling thread.
    bool unload() override;
    bool isLoaded() const override;
    Outcome transcribe(const QString& audioPath, const SpeechOptions& options) override;

    bool holdsModel() const; // loaded or loading
    std::optional<QString> loadedFile() const;

private:
    mutable QMutex mutex_;
    std::shared_ptr<WhisperCppBridge> bridge_;
    std::optional<QString> loadedFile_;
};
