#pragma once

#include "transcription/EngineError.h"
#include "transcription/TranscriptionResult.h"

#include <QString>

#include <atomic>

#include <expected>
#include <optional>

// How one recording is to be transcribed.
struct SpeechOptions {
    QString language = QStringLiteral("auto"); // a language code, or exactly "auto" to detect it
    bool translate = false;                    // into English, where the engine can
    QString modelName;                         // reported back as the result's model
    std::optional<QString> prompt;             // words that bias recognition, where the engine takes them
    // Set when the program quits: the engine ends the run at its next step, and its result goes unused.
    const std::atomic<bool>* stop = nullptr;
};

// An on-device recognizer for one family of models. Its calls block, so the engine front makes them on its
// worker threads; any thread may make them.
class SpeechEngine {
public:
    using LoadResult = std::expected<void, EngineError>;
    using Outcome = std::expected<TranscriptionResult, EngineError>;

    virtual ~SpeechEngine() = default;

    // Loads the model at location (its file or folder) unless it is the one loaded. A failed load leaves
    // the engine as the engine's own rules say; the error says why.
    virtual LoadResult load(const QString& location) = 0;
    // Lets go of the loaded model; true when one was held.
    virtual bool unload() = 0;
    virtual bool isLoaded() const = 0;
    // Whether the front may load a model ahead of the first recording; an engine whose load may fetch the
    // model loads on first use instead.
    virtual bool loadsAhead() const { return true; }

    // Transcribes a WAV recording with the loaded model.
    virtual Outcome transcribe(const QString& audioPath, const SpeechOptions& options) = 0;
};
