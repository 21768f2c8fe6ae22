/*
 * Keeps the chosen speech model ready and runs recordings through the engine that fits it. A
 * transcription runs on one pool, waits there for a preload on the other, makes sure the model is
 * loaded and then calls the engine. State is written under the lock, which is released before the
 * signals are published, because slots may call getters that take the same lock. The idle timer is
 * touched on the main thread, where loads and runs post its starts and stops.
 */
#include "transcription/WhisperService.h"

#include "core/StoredValue.h"
#include "core/TranscriptionLog.h"
#include "models/LocalModelChoice.h"
#include "models/ModelFiles.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/Qwen3ASRService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QFuture<void> finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// The first maxLength user-perceived characters of text.
QString truncated(const QString& text, int maxLength) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while (count < maxLength && (position = graphemes.toNextBoundary()) != -1)
        ++count;
    // “abcd” cut to 2 stops at boundary 2 and gives “ab”; a text that runs out of boundaries first
    // is returned whole.
    return count < maxLength || position == -1 ? text : text.left(position);
}

} // namespace

WhisperService::WhisperService(const Environment& environment, QObject* parent)
    : QObject(parent), clock_(environment.clock), choice_(environment.choice),
      parakeet_(environment.parakeet), qwen3_(environment.qwen3) {
    // Transcriptions block while a load runs, so loads have their own pool; on a shared one, four
    // waiting transcriptions would leave no thread for the load.
    transcriptionPool_.setMaxThreadCount(4);
    loadPool_.setMaxThreadCount(1);
    // A choice restored at start is loaded ahead of the first dictation.
    onMainThread([this] { preloadModel(); });
}

WhisperService::~WhisperService() {
    finishPendingWork();
}

void WhisperService::finishPendingWork() {
    // Set before waiting, so running transcriptions can stop early and queued ones return instead
    // of starting a recognition. It is not reset, so later calls are refused as well.
    stopping_ = true;
    // Transcriptions first: one may start a load of its own.
    transcriptionPool_.waitForDone();
    loadPool_.waitForDone();
}

void WhisperService::onMainThread(std::function<void()> work) {
    // Queued even when called on the main thread, so the work runs after the current handler
    // returns; calls posted from one thread keep their order.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void WhisperService::publish(std::initializer_list<Signal> signalList) {
    // The list's backing array dies with the call, but the lambda may run later, so it carries a
    // copy.
    const QList<Signal> pending(signalList);
    const auto emitAll = [this, pending] {
        for (Signal s : pending) {
            switch (s) {
            case Signal::isTranscribing:
                Q_EMIT isTranscribingChanged();
                break;
            case Signal::transcriptionProgress:
                Q_EMIT transcriptionProgressChanged();
                break;
            case Signal::lastError:
                Q_EMIT lastErrorChanged();
                break;
            case Signal::downloadProgress:
                Q_EMIT downloadProgressChanged();
                break;
            }
        }
    };
    if (QThread::currentThread() == thread())
        emitAll();
    else
        onMainThread(emitAll);
}

std::optional<WhisperModel> WhisperService::selectedModel() const {
    return choice_.selectedModel();
}

bool WhisperService::isTranscribing() const {
    QMutexLocker lock(&mutex_);
    return isTranscribing_;
}

double WhisperService::transcriptionProgress() const {
    QMutexLocker lock(&mutex_);
    return transcriptionProgress_;
}

std::optional<EngineError> WhisperService::lastError() const {
    QMutexLocker lock(&mutex_);
    return lastError_;
}

bool WhisperService::isPreloading() const {
    QMutexLocker lock(&mutex_);
    return isPreloading_;
}

std::optional<QString> WhisperService::currentModelPath() const {
    return whisperCpp_.loadedFile();
}

bool WhisperService::hasWhisperBridge() const {
    return whisperCpp_.holdsModel();
}

SpeechEngine& WhisperService::engineFor(const WhisperModel& model) {
    // A model without an architecture runs as whisper. Callers compare the returned address with
    // whisperCpp_ to pick out the engine with idle unloading.
    switch (model.architecture.value_or(UnifiedModelArchitecture::whisper)) {
    case UnifiedModelArchitecture::parakeet:
        return parakeet_;
    case UnifiedModelArchitecture::qwenASR:
        return qwen3_;
    case UnifiedModelArchitecture::whisper:
        break;
    }
    return whisperCpp_;
}

bool WhisperService::isIdleTimerActive() const {
    return idleTimer_ && idleTimer_->isActive();
}

ClockTimer& WhisperService::idleTimer() {
    // Made on first use on the main thread, so it fires there.
    if (!idleTimer_)
        idleTimer_ = clock_.makeTimer([this] { onIdleTimeout(); });
    return *idleTimer_;
}

QHash<QString, double> WhisperService::downloadProgress() const {
    QMutexLocker lock(&mutex_);
    return downloadProgress_;
}

void WhisperService::setDownloadProgress(const QString& modelId, double progress) {
    {
        QMutexLocker lock(&mutex_);
        downloadProgress_.insert(modelId, progress);
    }
    publish({Signal::downloadProgress});
}

void WhisperService::setLastError(std::optional<EngineError> error) {
    {
        QMutexLocker lock(&mutex_);
        lastError_ = std::move(error);
    }
    publish({Signal::lastError});
}

std::optional<QString> WhisperService::modelPath(const WhisperModel& model) const {
    return ModelFiles::installedPath(model, choice_.sources());
}

void WhisperService::selectModel(const WhisperModel& model) {
    if (!choice_.select(model))
        return;
    whisperCpp_.unload();
    qCDebug(lcTranscription) << "### [WhisperService] Selected" << model.name;
    onMainThread([this] { preloadModel(); });
}

QFuture<void> WhisperService::preloadModel() {
    const auto chosen = selectedModel();
    if (!chosen)
        return finished();
    QMutexLocker lock(&mutex_);
    // Checked and set under one lock, so two callers at the same time share one load.
    if (preloadTask_.isValid() && !preloadTask_.isFinished())
        return preloadTask_;

    const WhisperModel model = *chosen;
    const quint64 generation = ++preloadGeneration_;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    preloadTask_ = promise->future();
    // The continuation below locks mutex_ itself and runs at once on this thread if loadModel()
    // returns a finished future, so the lock must be gone by then.
    lock.unlock();

    loadModel(model).then([this, promise, generation] {
        {
            QMutexLocker relock(&mutex_);
            // The generation number keeps this continuation from clearing a future that a later
            // preload stored.
            if (preloadGeneration_ == generation)
                preloadTask_ = QFuture<void>();
        }
        promise->finish();
    });
    // Taken from the promise because preloadTask_ is already empty when the load ended at once.
    return promise->future();
}

QFuture<void> WhisperService::loadModel(const WhisperModel& model) {
    // While another load runs, the caller gets a finished future that says nothing about that
    // load.
    if (isPreloading())
        return finished();

    const auto path = modelPath(model);
    if (!path) {
        // The choice is cleared as well, so later transcriptions report modelNotFound until a
        // model is chosen again.
        choice_.clear();
        setLastError(EngineError(WhisperServiceError::Code::modelNotFound));
        return finished();
    }

    SpeechEngine& engine = engineFor(model);
    if (!engine.loadsAhead()) {
        setLastError(std::nullopt);
        return finished();
    }
    // Only the whisper.cpp model is unloaded when idle; the idle timer waits while it loads.
    const bool whisperCpp = &engine == &whisperCpp_;
    if (whisperCpp && whisperCpp_.loadedFile() == *path)
        return finished();
    {
        QMutexLocker lock(&mutex_);
        // Set before the task is queued, so a call made while it waits for the pool already sees a
        // load in progress.
        isPreloading_ = true;
    }
    if (whisperCpp)
        cancelIdleTimer();
    qCDebug(lcTranscription) << "### [WhisperService] Loading" << model.name;

    return QtConcurrent::run(&loadPool_, [this, &engine, whisperCpp, location = *path] {
        const auto loaded = engine.load(location);
        {
            QMutexLocker lock(&mutex_);
            lastError_ = loaded ? std::nullopt : std::optional<EngineError>(loaded.error());
            isPreloading_ = false;
        }
        publish({Signal::lastError});
        // Starts the countdown after a failed load too, since it was cancelled above.
        if (whisperCpp)
            resetIdleTimer();
    });
}

void WhisperService::resetIdleTimer() {
    onMainThread([this] { idleTimer().start(idleTimeoutMs); });
}

void WhisperService::cancelIdleTimer() {
    onMainThread([this] { idleTimer().stop(); });
}

void WhisperService::setDownloadsInProgress(std::function<bool()> query) {
    QMutexLocker lock(&mutex_);
    downloadsInProgress_ = std::move(query);
}

void WhisperService::onIdleTimeout() {
    std::function<bool()> downloading;
    {
        QMutexLocker lock(&mutex_);
        // Copied out and called without the lock, because the query is outside code and may call
        // back into this class.
        downloading = downloadsInProgress_;
    }
    if (downloading && downloading()) {
        // A download gives the model another full 300 s, after which the question is asked again.
        resetIdleTimer();
        return;
    }
    unloadModel();
}

void WhisperService::unloadModel() {
    if (!whisperCpp_.unload())
        return;
    qCDebug(lcTranscription) << "### [WhisperService] Unloading the idle model";
}

void WhisperService::setRecognitionPromptProvider(std::function<std::optional<QString>()> provider) {
    QMutexLocker lock(&mutex_);
    promptProvider_ = std::move(provider);
}

std::optional<QString> WhisperService::fetchRecognitionPrompt() const {
    std::function<std::optional<QString>()> provider;
    {
        QMutexLocker lock(&mutex_);
        provider = promptProvider_;
    }
    if (!provider)
        return std::nullopt;
    // Runs on the calling thread, which for a transcription is a pool worker, so the provider must
    // cope with being called off the main thread.
    auto prompt = provider();
    if (prompt)
        prompt = truncated(*prompt, maxPromptLength);
    return prompt;
}

QFuture<WhisperService::TranscriptionOutcome>
WhisperService::transcribe(const QString& audioPath, const QString& language, bool translate) {
    // The strings are captured by value because the caller's may be gone when a worker picks this
    // up; a fifth recording waits until one of the four threads is free.
    return QtConcurrent::run(&transcriptionPool_, [this, audioPath, language, translate] {
        return transcribeNow(audioPath, language, translate);
    });
}

void WhisperService::reportTranscriptionFailure(const EngineError& error) {
    {
        QMutexLocker lock(&mutex_);
        lastError_ = error;
        isTranscribing_ = false;
    }
    publish({Signal::lastError, Signal::isTranscribing});
}

WhisperService::TranscriptionOutcome WhisperService::fail(const EngineError& error) {
    reportTranscriptionFailure(error);
    return std::unexpected(error);
}

void WhisperService::beginRun() {
    {
        QMutexLocker lock(&mutex_);
        isTranscribing_ = true;
        transcriptionProgress_ = 0.0;
        lastError_.reset();
    }
    publish({Signal::isTranscribing, Signal::transcriptionProgress, Signal::lastError});
}

void WhisperService::endRun() {
    // Posted, so after a successful run the future can finish before isTranscribing() turns false.
    // Progress ends at 1.0 after a failure as well, and the idle countdown starts here.
    onMainThread([this] {
        {
            QMutexLocker lock(&mutex_);
            isTranscribing_ = false;
            transcriptionProgress_ = 1.0;
        }
        publish({Signal::isTranscribing, Signal::transcriptionProgress});
        idleTimer().start(idleTimeoutMs);
    });
}

bool WhisperService::needsPreload() {
    const auto model = selectedModel();
    if (!model)
        return false;
    SpeechEngine& engine = engineFor(*model);
    if (&engine == &whisperCpp_)
        return !whisperCpp_.holdsModel();
    // An engine that loads on first use only has its last error cleared by a preload.
    return !engine.loadsAhead() || !engine.isLoaded();
}

WhisperService::TranscriptionOutcome WhisperService::transcribeNow(const QString& audioPath,
                                                                   const QString& language, bool translate) {
    cancelIdleTimer();
    QFuture<void> preload;
    {
        QMutexLocker lock(&mutex_);
        // Copied so the wait happens without the lock, which the preload needs in order to finish.
        preload = preloadTask_;
    }
    if (preload.isValid() && !preload.isFinished())
        preload.waitForFinished();
    else if (needsPreload())
        preloadModel().waitForFinished();

    // Read after the wait, because a preload that finds no model file clears the choice.
    const auto model = selectedModel();
    if (!model)
        return fail(WhisperServiceError::Code::modelNotFound);
    const auto path = modelPath(*model);
    if (!path)
        return fail(WhisperServiceError::Code::modelNotDownloaded);

    SpeechEngine& engine = engineFor(*model);
    qCDebug(lcTranscription).noquote()
        << "### [WhisperService]" << model->name.toUpper() << "translate:" << (translate ? "ON" : "OFF")
        << "language:" << language
        << "architecture:" << toRawValue(model->architecture.value_or(UnifiedModelArchitecture::whisper));
    // Tested after the wait, which may have lasted into shutdown; returning without fail() records
    // no error.
    if (stopping_)
        return std::unexpected(WhisperServiceError::transcriptionFailed(QStringLiteral("Stopped")));
    beginRun();
    // The engine gets a pointer to the stop flag, which outlives the run because the destructor
    // waits for the pool.
    const SpeechOptions options{language, translate, model->name, fetchRecognitionPrompt(), &stopping_};
    TranscriptionOutcome outcome = [&]() -> TranscriptionOutcome {
        // For whisper.cpp this returns at once when the file is still loaded, and reloads it if an
        // idle unload came in between.
        if (const auto loaded = engine.load(*path); !loaded)
            return std::unexpected(loaded.error());
        return engine.transcribe(audioPath, options);
    }();

    if (!outcome && !stopping_) // a run stopped at quit is nobody's failure
        reportTranscriptionFailure(outcome.error());
    endRun();
    return outcome;
}
