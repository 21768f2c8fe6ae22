#pragma once

#include "transcription/ParakeetRecognizer.h"
#include "transcription/SpeechEngine.h"

#include <QMutex>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

// The transducer engine: keeps one Parakeet model loaded and transcribes files with it. Calls may come
// from any thread; loads run one at a time, and a transcription keeps the model it started with even when
// a load replaces it meanwhile.
class ParakeetTranscriptionService final : public SpeechEngine {
public:
    // Loads the model in folderPath unless that exact folder is already loaded. A failed load keeps the
    // previous model.
    LoadResult load(const QString& folderPath) override;
    bool unload() override;
    bool isLoaded() const override;

    // initializationFailed before any successful load; the recognizer's error otherwise. The result's
    // language is the user's "localTranscription.language" ("en" when unset), whatever options ask.
    Outcome transcribe(const QString& audioPath, const SpeechOptions& options) override;

    std::optional<QString> currentModelPath() const;

private:
    QMutex loadMutex_;     // one load at a time
    mutable QMutex mutex_; // guards the two fields below
    std::shared_ptr<ParakeetRecognizer> manager_;
    std::optional<QString> currentModelPath_;
};
