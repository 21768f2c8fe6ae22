/*
 * Turns a recorded WAV file into cleaned text with one whisper.cpp model at a time. A load puts a
 * new holder in place, reads the model into it without the lock, then checks under the lock that
 * this holder is still the current one. A recognition copies the holder's pointer and works on
 * that copy, so loads and unloads need not wait for it. The mutex guards just the pointer and the
 * file name.
 */
#include "transcription/WhisperCppEngine.h"

#include "transcription/WavReader.h"
#include "transcription/WhisperOutputCleanup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThreadPool>

SpeechEngine::LoadResult WhisperCppEngine::load(const QString& modelFile) {
    std::shared_ptr<WhisperCppBridge> bridge;
    {
        QMutexLocker lock(&mutex_);
        // The file name is empty during a load, so a second request for the same file does not
        // return here but starts with a new holder.
        if (bridge_ && loadedFile_ == modelFile)
            return {};
        bridge = std::make_shared<WhisperCppBridge>();
        bridge_ = bridge;
        loadedFile_.reset();
    }
    const auto loaded = bridge->loadModel(modelFile);
    // Example: an unload during the read leaves bridge_ null, so this load returns its own result
    // but records no file, and isLoaded() stays false.
    QMutexLocker lock(&mutex_);
    // An unload or another load meanwhile dropped this holder; it is then not the loaded model.
    if (bridge_ != bridge)
        return loaded ? LoadResult{} : LoadResult(std::unexpected(loaded.error()));
    if (!loaded) {
        bridge_.reset();
        return std::unexpected(loaded.error());
    }
    loadedFile_ = modelFile;
    return {};
}

bool WhisperCppEngine::unload() {
    std::shared_ptr<WhisperCppBridge> old;
    {
        QMutexLocker lock(&mutex_);
        old = std::move(bridge_);
        bridge_.reset();
        loadedFile_.reset();
    }
    if (!old)
        return false;
    // The task holds the last reference unless a recognition still has one; the memory then goes
    // when that recognition ends.
    QThreadPool::globalInstance()->start([held = std::move(old)]() mutable { held.reset(); });
    return true;
}

bool WhisperCppEngine::isLoaded() const {
    QMutexLocker lock(&mutex_);
    return bridge_ && loadedFile_;
}

bool WhisperCppEngine::holdsModel() const {
    QMutexLocker lock(&mutex_);
    return bridge_ != nullptr;
}

std::optional<QString> WhisperCppEngine::loadedFile() const {
    QMutexLocker lock(&mutex_);
    return loadedFile_;
}

SpeechEngine::Outcome WhisperCppEngine::transcribe(const QString& audioPath, const SpeechOptions& options) {
    std::shared_ptr<WhisperCppBridge> bridge;
    {
        QMutexLocker lock(&mutex_);
        bridge = bridge_;
    }
    if (!bridge)
        return std::unexpected(WhisperServiceError::Code::initializationFailed);

    QFile file(audioPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(DomainError{
            QStringLiteral("FileSystem"), int(file.error()),
            QStringLiteral("Could not read the recording “%1”.").arg(QFileInfo(audioPath).fileName())});
    const QByteArray bytes = file.readAll();
    // An unreadable header gives a duration of 0.0 and does not end the run; readWAVSamples()
    // decides that below.
    const auto format = readWAVFormat(bytes);
    const double duration = format ? format->duration() : 0.0;

    // Started after the file is read, so processingTime covers decoding the samples and
    // recognizing them: 2,500,000,000 ns becomes 2.5 s.
    QElapsedTimer clock;
    clock.start();
    const auto context = bridge->whisperContext();
    if (!context)
        return std::unexpected(WhisperServiceError::Code::contextCreationFailed);
    const auto samples = readWAVSamples(bytes);
    if (!samples)
        return std::unexpected(samples.error());

    const std::vector<WhisperSegment> segments =
        context->fullTranscribe(*samples, options.language, options.prompt, options.translate, options.stop);
    const double processingTime = double(clock.nsecsElapsed()) / 1e9;

    QStringList texts;
    for (const WhisperSegment& segment : segments)
        texts << segment.text;
    const QString text = cleanRecognizedText(texts.join(' '));
    if (text.trimmed().isEmpty() || isMeaninglessTranscription(text))
        return std::unexpected(
            WhisperServiceError::transcriptionFailed(QStringLiteral("No meaningful speech detected")));

    TranscriptionResult result;
    result.text = text;
    result.confidence = 0.9f;
    // Segments keep the raw text while result.text is cleaned, so the two can differ. Times go
    // from milliseconds to seconds: 1500 becomes 1.5.
    for (const WhisperSegment& segment : segments)
        result.segments.append(TranscriptionSegment{segment.text, double(segment.startTime) / 1000.0,
                                                    double(segment.endTime) / 1000.0, 0.9f});
    if (options.language != QLatin1String("auto"))
        result.language = options.language;
    result.duration = duration;
    result.modelUsed = options.modelName;
    result.processingTime = processingTime;
    return result;
}
