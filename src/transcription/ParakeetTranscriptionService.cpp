/*
 * Serves transcriptions from one shared model that can be swapped while other threads use it. A
 * load builds the new recognizer aside and installs it under mutex_; transcribe takes its own
 * shared reference under the same lock, then works without holding it. The recognizer's output is
 * then turned into a TranscriptionResult. Where both locks are needed, loadMutex_ is taken before
 * mutex_.
 */
#include "transcription/ParakeetTranscriptionService.h"

#include "core/TranscriptionLog.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QFileInfo>

SpeechEngine::LoadResult ParakeetTranscriptionService::load(const QString& folderPath) {
    // Held for the whole load, so a second caller with the same folder waits here and then finds
    // the model in place instead of loading it again.
    QMutexLocker loadLock(&loadMutex_);
    {
        QMutexLocker lock(&mutex_);
        if (manager_ && currentModelPath_ == folderPath)
            return {};
    }
    qCDebug(lcTranscription) << "### [ParakeetService] LOADING:" << QFileInfo(folderPath).fileName();
    // Runs without mutex_, so isLoaded, unload and transcribe are not held up by a slow load.
    auto loaded = ParakeetRecognizer::load(folderPath);
    if (!loaded) {
        qCDebug(lcTranscription) << "### [ParakeetService] ERROR: Failed to load model -"
                                 << loaded.error().description();
        return std::unexpected(loaded.error());
    }
    QMutexLocker lock(&mutex_);
    manager_ = std::move(*loaded);
    currentModelPath_ = folderPath;
    return {};
}

bool ParakeetTranscriptionService::unload() {
    // Declared outside the locked block so that, if this is the last reference, the recognizer is
    // destroyed after mutex_ is released. A transcription still running holds its own reference,
    // so the model lives until that ends.
    std::shared_ptr<ParakeetRecognizer> old;
    {
        QMutexLocker lock(&mutex_);
        old = std::move(manager_);
        manager_.reset();
        currentModelPath_.reset();
    }
    return old != nullptr;
}

bool ParakeetTranscriptionService::isLoaded() const {
    QMutexLocker lock(&mutex_);
    return manager_ != nullptr;
}

SpeechEngine::Outcome ParakeetTranscriptionService::transcribe(const QString& audioPath,
                                                               const SpeechOptions& options) {
    std::shared_ptr<ParakeetRecognizer> manager;
    {
        QMutexLocker lock(&mutex_);
        manager = manager_;
    }
    if (!manager || !manager->isAvailable())
        return std::unexpected(WhisperServiceError::Code::initializationFailed);

    qCDebug(lcTranscription) << "### [ParakeetService] TRANSCRIBE: Starting transcription of"
                             << QFileInfo(audioPath).fileName();
    QElapsedTimer clock;
    clock.start();
    auto recognition = manager->transcribe(audioPath, options.stop);
    if (!recognition) {
        qCDebug(lcTranscription) << "### [ParakeetService] ERROR: Transcription failed -"
                                 << recognition.error().description();
        return std::unexpected(recognition.error());
    }
    const double processingTime = double(clock.nsecsElapsed()) / 1e9;
    qCDebug(lcTranscription) << "### [ParakeetService] RAW RESULT:" << recognition->text.size()
                             << "chars, confidence:" << recognition->confidence;

    TranscriptionResult result;
    result.text = recognition->text;
    result.confidence = recognition->confidence;
    // Without timings the segments stay empty; the text is still complete.
    if (recognition->tokenTimings) {
        for (const ParakeetTokenTiming& token : *recognition->tokenTimings)
            result.segments.append(
                TranscriptionSegment{token.token, token.startTime, token.endTime, token.confidence});
    }
    result.language = UserDefaults::shared().stringValue(QStringLiteral("localTranscription.language"),
                                                         QStringLiteral("en"));
    result.duration = recognition->duration;
    result.modelUsed = options.modelName;
    result.processingTime = processingTime;
    return result;
}

std::optional<QString> ParakeetTranscriptionService::currentModelPath() const {
    QMutexLocker lock(&mutex_);
    return currentModelPath_;
}
