/*
 * Owns the current Whisper context and replaces it when another model is loaded. The mutex covers
 * only the pointer, so a slow load does not block whisperContext(), which returns null meanwhile.
 */
#include "transcription/WhisperCppBridge.h"

#include "core/TranscriptionLog.h"
#include "transcription/WhisperLogFilter.h"

WhisperCppBridge::WhisperCppBridge() {
    installWhisperLogCallback();
}

// The old model is released before the new one loads, so a failed load leaves no model at all.
std::expected<bool, WhisperServiceError> WhisperCppBridge::loadModel(const QString& path) {
    std::shared_ptr<WhisperContext> previous;
    {
        QMutexLocker lock(&mutex_);
        previous = std::move(context_);
    }
    // Frees the model even if others still share the context; it waits for their running
    // recognition, and afterwards they hold an unloaded one.
    if (previous)
        previous->release();

    auto context = std::make_shared<WhisperContext>();
    if (!context->loadModel(path)) {
        qCDebug(lcTranscription) << "❌ WhisperCppBridge: Failed to load model from" << path
                                 << ": couldNotInitializeContext";
        return std::unexpected(WhisperServiceError::Code::contextCreationFailed);
    }
    QMutexLocker lock(&mutex_);
    context_ = std::move(context);
    qCDebug(lcTranscription) << "✅ WhisperCppBridge: Successfully loaded model from" << path;
    return true;
}

std::shared_ptr<WhisperContext> WhisperCppBridge::whisperContext() const {
    QMutexLocker lock(&mutex_);
    return context_;
}
