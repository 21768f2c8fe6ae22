#pragma once

#include "transcription/WhisperContext.h"
#include "transcription/WhisperServiceError.h"

#include <QMutex>
#include <QString>

#include <expected>
#include <memory>

// Holds the loaded whisper.cpp model and replaces it when another file is loaded.
class WhisperCppBridge {
public:
    // Installs the library log filter (the library keeps one callback for the process).
    WhisperCppBridge();

    // Frees the current model first, then loads path. True on success; contextCreationFailed otherwise,
    // after which the bridge holds no model.
    std::expected<bool, WhisperServiceError> loadModel(const QString& path);

    // The loaded model; a running recognition keeps its context alive after the bridge lets go of it.
    std::shared_ptr<WhisperContext> whisperContext() const;

private:
    mutable QMutex mutex_;
    std::shared_ptr<WhisperContext> context_;
};
