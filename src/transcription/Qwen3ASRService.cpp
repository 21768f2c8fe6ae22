/*
 * Turns a request to transcribe into a chain of steps: find or fetch the model, load it, read the
 * audio and run the recognizer. loadModel decides under loadMutex_ whether to reuse the model,
 * join the load in flight or start one; startLoad then chains finishLoad behind the download. The
 * download is driven from the object's thread, while unpacking, loading and inference run on
 * pool_. Progress and the downloading flag sit behind stateMutex_, apart from the model, and their
 * signals are queued to the object's thread. That thread must keep running its event loop while a
 * download is awaited.
 */
#include "transcription/Qwen3ASRService.h"

#include "core/TranscriptionLog.h"
#include "models/ArchiveExtractor.h"
#include "models/FileDownload.h"
#include "models/ModelInstaller.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelRegistry.h"
#include "platform/Clock.h"
#include "transcription/WavReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int sampleRate = 16000;
// Key under which the model registry is asked for the archive's SHA-256.
const QUuid qwen3ModelId = QUuid::fromString(QLatin1String("00000000-0000-0000-0000-000000000070"));

DomainError engineError(int code, const char* message) {
    return DomainError{QString::fromLatin1(Qwen3ASRService::errorDomain), code, QString::fromUtf8(message)};
}

// Wraps a value in an already finished future, so early returns look to callers like real
// asynchronous work. The result stays readable after the local promise is gone, because the future
// shares its state.
template <typename T> QFuture<T> ready(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

} // namespace

Qwen3ASRService::Qwen3ASRService(ModelSources& sources, QObject* parent)
    : QObject(parent), sources_(sources) {
    // Transcriptions wait here for a load that itself needs a thread of this pool.
    pool_.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
}

// Pool tasks capture this and use its mutexes and model, so they have to end before the members
// are destroyed.
Qwen3ASRService::~Qwen3ASRService() {
    pool_.waitForDone();
}

QString Qwen3ASRService::modelFolder(Qwen3ModelVariant variant) const {
    return ModelFiles::qwen3Folder(sources_, variant);
}

QString Qwen3ASRService::archiveURL() const {
    return sources_.contentURL(toRawValue(Qwen3ModelVariant::base) + QStringLiteral(".zip"));
}

double Qwen3ASRService::downloadProgress() const {
    QMutexLocker lock(&stateMutex_);
    return downloadProgress_;
}

bool Qwen3ASRService::isDownloading() const {
    QMutexLocker lock(&stateMutex_);
    return isDownloading_;
}

// Both fields are read under one lock, so the fraction belongs to the same moment as the flag.
std::optional<double> Qwen3ASRService::activeDownloadProgress() const {
    QMutexLocker lock(&stateMutex_);
    return isDownloading_ ? std::optional(downloadProgress_) : std::nullopt;
}

bool Qwen3ASRService::isLoaded() const {
    QMutexLocker lock(&loadMutex_);
    return model_ && loadedVariant_;
}

// Called from the pool as well as from the object's thread. The lock covers only the write and the
// signal is queued, so a slot that reads downloadProgress() finds stateMutex_ released by this
// call.
void Qwen3ASRService::setProgress(double progress) {
    {
        QMutexLocker lock(&stateMutex_);
        downloadProgress_ = progress;
    }
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT downloadProgressChanged(); }, Qt::QueuedConnection);
}

void Qwen3ASRService::setDownloading(bool downloading) {
    {
        QMutexLocker lock(&stateMutex_);
        isDownloading_ = downloading;
    }
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT isDownloadingChanged(); }, Qt::QueuedConnection);
}

// Blocks until the load ends. Not for this object's thread: a needed download is started by a call
// queued to that thread, which could not run while it waits here.
SpeechEngine::LoadResult Qwen3ASRService::load(const QString&) {
    return loadModel().result();
}

// Drops only this object's reference; a transcription in progress holds its own, so the recognizer
// lives until that finishes. Returns whether a model was held.
bool Qwen3ASRService::unload() {
    QMutexLocker lock(&loadMutex_);
    const bool held = model_ != nullptr;
    model_.reset();
    loadedVariant_.reset();
    return held;
}

SpeechEngine::Outcome Qwen3ASRService::transcribe(const QString& audioPath, const SpeechOptions& options) {
    return transcribe(audioPath, options.language).result();
}

// The checks and the start of a load happen under one lock, so two callers cannot both start one.
// A failed load leaves isLoading_ false and no model set, so the next call tries again.
QFuture<Qwen3ASRService::LoadResult> Qwen3ASRService::loadModel() {
    QMutexLocker lock(&loadMutex_);
    if (model_ && loadedVariant_)
        return ready<LoadResult>({});
    if (isLoading_)
        return loading_; // one load at a time; later callers wait for it
    if (!Qwen3Recognizer::isSupportedOnThisSystem())
        return ready<LoadResult>(std::unexpected(Qwen3Recognizer::notAvailableError()));
    isLoading_ = true;
    model_.reset();
    loadedVariant_.reset();
    loading_ = startLoad();
    return loading_;
}

// Called with loadMutex_ held, so nothing here may take it; setDownloading and setProgress use
// stateMutex_ instead.
QFuture<Qwen3ASRService::LoadResult> Qwen3ASRService::startLoad() {
    setDownloading(true);
    setProgress(0.0);
    QFuture<std::expected<void, DomainError>> onDisk =
        isQwen3ModelDownloaded(sources_) ? ready<std::expected<void, DomainError>>({})
                                         : downloadAndExtractZip(archiveURL(), modelFolder());
    // Naming the pool matters even when the model is already on disk: the future is then finished,
    // and a continuation run directly in this thread would have finishLoad lock loadMutex_ while
    // loadModel still holds it.
    return onDisk.then(&pool_,
                       [this](const std::expected<void, DomainError>& result) { return finishLoad(result); });
}

Qwen3ASRService::LoadResult Qwen3ASRService::finishLoad(const std::expected<void, DomainError>& onDisk) {
    std::expected<std::shared_ptr<Qwen3Recognizer>, DomainError> loaded = std::unexpected(DomainError{});
    if (onDisk) {
        const QPointer<Qwen3ASRService> self(this);
        // The loader is told to use local files only, as the model is on disk by now. Its own
        // fraction is squeezed into the last 15%: 0.5 shows as 0.85 + 0.15 × 0.5 = 0.925.
        loaded = Qwen3Recognizer::load(toRawValue(Qwen3ModelVariant::base), modelFolder(), true,
                                       [self](double fraction, const QString&) {
                                           if (self)
                                               self->setProgress(0.85 + 0.15 * fraction);
                                       });
    } else {
        loaded = std::unexpected(onDisk.error());
    }

    LoadResult result;
    {
        // Model and flag change together, before the result reaches those waiting on the future,
        // so a waiter finds the model set unless an unload came in between.
        QMutexLocker lock(&loadMutex_);
        if (loaded) {
            model_ = *loaded;
            loadedVariant_ = Qwen3ModelVariant::base;
        } else {
            result = std::unexpected(loaded.error());
        }
        isLoading_ = false;
    }
    // After a failure the fraction stays where it stopped until the next load sets it to 0.
    if (loaded)
        setProgress(1.0);
    setDownloading(false);
    return result;
}

// Checks the address and creates the models folder right away; a failure there comes back as a
// finished future, with no download started.
QFuture<std::expected<void, DomainError>> Qwen3ASRService::downloadAndExtractZip(const QString& address,
                                                                                 const QString& folder) {
    using Result = std::expected<void, DomainError>;
    const QUrl url(address, QUrl::StrictMode);
    if (!FileDownload::isAllowedURL(url))
        return ready<Result>(std::unexpected(engineError(-10, "Invalid download URL")));
    const QString modelsFolder = sources_.modelsDirectory();
    if (!QDir().mkpath(modelsFolder))
        return ready<Result>(std::unexpected(DomainError{
            QStringLiteral("FileSystem"), -1, QStringLiteral("Could not create the models folder.")}));

    // Shared because a QPromise can only be moved, while the queued call, the signal handler and
    // the pool task each need a handle to it.
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    // The download and its helper process belong to this object's (the main) thread.
    QMetaObject::invokeMethod(
        this, [this, address, folder, promise] { startArchiveDownload(address, folder, promise); },
        Qt::QueuedConnection);
    return promise->future();
}

void Qwen3ASRService::startArchiveDownload(
    const QString& address, const QString& folder,
    std::shared_ptr<QPromise<std::expected<void, DomainError>>> promise) {
    using Result = std::expected<void, DomainError>;
    // Each path below must reach this exactly once: until it runs, the load and the transcriptions
    // waiting on it stay blocked.
    const auto finish = [promise](Result result) {
        promise->addResult(std::move(result));
        promise->finish();
    };
    const QString modelsFolder = sources_.modelsDirectory();
    auto* download =
        new FileDownload(QUrl(address), modelsFolder, UnifiedModelRegistry::sha256For(qwen3ModelId), this);
    // A total of 0 or less gives no usable fraction and is skipped. 30 MB of 60 MB shows as 0.5 ×
    // 0.8 = 0.4.
    connect(download, &FileDownload::progress, this, [this](qint64 received, qint64 total) {
        if (total > 0)
            setProgress(double(received) / double(total) * 0.8);
    });
    connect(download, &FileDownload::finished, this,
            [this, download, folder, finish](const FileDownload::Result& saved) {
                // Deletion is deferred because this handler runs inside the download's own signal.
                download->deleteLater();
                if (!saved) {
                    finish(std::unexpected(saved.error()));
                    return;
                }
                setProgress(0.82);
                pool_.start([this, archive = *saved, folder, finish] {
                    const auto failWith = [&](DomainError error) {
                        QFile::remove(archive);
                        finish(std::unexpected(std::move(error)));
                    };
                    // Clears what an earlier attempt left, so old files do not mix with the new
                    // ones.
                    if (!ModelInstaller::removePath(folder) || !QDir().mkpath(folder))
                        return failWith(DomainError{QStringLiteral("FileSystem"), -1,
                                                    QStringLiteral("Could not prepare the model folder.")});
                    if (!ArchiveExtractor::unzip(archive, folder))
                        return failWith(engineError(-11, "Failed to extract model zip"));
                    setProgress(0.85);
                    qCDebug(lcTranscription) << "[Qwen3ASR] Extracted to" << QFileInfo(folder).fileName();
                    QFile::remove(archive);
                    // An empty Result means success. It comes last, since finishLoad may start
                    // reading the folder as soon as it is reported.
                    finish({});
                });
            });
    download->start();
}

// Reads the whole file into memory. A file that cannot be opened keeps Qt's error number under
// "FileSystem"; content the WAV reader rejects becomes code -3.
std::expected<std::vector<float>, DomainError> Qwen3ASRService::loadAudioSamples(const QString& audioPath) {
    QFile file(audioPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(DomainError{
            QStringLiteral("FileSystem"), int(file.error()),
            QStringLiteral("Could not read the recording “%1”.").arg(QFileInfo(audioPath).fileName())});
    auto samples = readWAVSamples(file.readAll());
    if (!samples)
        return std::unexpected(engineError(-3, "Bad audio format"));
    return std::move(*samples);
}

// Queued so that the timer is created, started and stopped on this object's thread, although
// transcribe calls this from the pool. The timer is made on first use and kept for later calls.
void Qwen3ASRService::setWatchdog(bool running, double audioDuration) {
    QMetaObject::invokeMethod(
        this,
        [this, running, audioDuration] {
            if (!watchdog_) {
                watchdog_ = Clock::system().makeTimer(
                    [this] {
                        // 3000 / 1000 adds 3 per tick, so the log counts 3, 6, 9 seconds.
                        watchdogSeconds_ += watchdogIntervalMs / 1000;
                        qCDebug(lcTranscription).noquote()
                            << QStringLiteral("[Qwen3ASR] ⏳ Still in MLX after %1s (audio was %2s)")
                                   .arg(watchdogSeconds_)
                                   .arg(watchdogAudioDuration_, 0, 'f', 1);
                    },
                    true);
            }
            watchdogSeconds_ = 0;
            watchdogAudioDuration_ = audioDuration;
            if (running)
                watchdog_->start(watchdogIntervalMs);
            else
                watchdog_->stop();
        },
        Qt::QueuedConnection);
}

// Runs on the pool and waits there for the load, so processingTime includes any download and
// loading, while the logged inference time covers the recognizer alone.
QFuture<Qwen3ASRService::TranscriptionOutcome> Qwen3ASRService::transcribe(const QString& audioPath,
                                                                           const QString& language) {
    return QtConcurrent::run(&pool_, [this, audioPath, language]() -> TranscriptionOutcome {
        QElapsedTimer total;
        total.start();
        const LoadResult loaded = loadModel().result();
        if (!loaded)
            return std::unexpected(loaded.error());
        // An own reference, so unload or deleteModel cannot free the model during inference. It
        // can be null although the load succeeded, when an unload ran in between.
        std::shared_ptr<Qwen3Recognizer> model;
        {
            QMutexLocker lock(&loadMutex_);
            model = model_;
        }
        if (!model)
            return std::unexpected(DomainError{QString::fromLatin1(serviceErrorDomain), -2,
                                               QStringLiteral("Qwen3ASR engine not initialised")});

        qCDebug(lcTranscription) << "[Qwen3ASR] Transcribing" << QFileInfo(audioPath).fileName() << "...";
        const auto samples = loadAudioSamples(audioPath);
        if (!samples)
            return std::unexpected(samples.error());
        // 48,000 samples / 16,000 per second = 3.0 s.
        const double duration = double(samples->size()) / sampleRate;
        const QString recognizerLanguage = language == QLatin1String("auto") ? QString() : language;

        QElapsedTimer inference;
        inference.start();
        setWatchdog(true, duration);
        const QString text = model->transcribe(*samples, sampleRate, recognizerLanguage);
        setWatchdog(false, duration);
        qCDebug(lcTranscription).noquote()
            << (text.trimmed().isEmpty()
                    ? QStringLiteral("[Qwen3ASR] ⚠️ EMPTY result.")
                    : QStringLiteral("[Qwen3ASR] ✅ Transcription complete: %1 chars,").arg(text.size()))
            << QStringLiteral("audio=%1s, inference=%2s, total=%3s")
                   .arg(duration, 0, 'f', 2)
                   .arg(double(inference.elapsed()) / 1000.0, 0, 'f', 2)
                   .arg(double(total.elapsed()) / 1000.0, 0, 'f', 2);

        TranscriptionResult result;
        result.text = text;
        result.language = language == QLatin1String("auto") ? QStringLiteral("en") : language;
        result.duration = duration;
        result.modelUsed = QStringLiteral("Qwen3 ASR");
        result.processingTime = double(total.nsecsElapsed()) / 1e9;
        return result;
    });
}

// Unloads whichever variant is asked for, so this object lets go of the model before its files are
// removed. Missing folders are skipped, and the caches go even when a single variant is named.
void Qwen3ASRService::deleteModel(std::optional<Qwen3ModelVariant> variant) {
    unload();
    constexpr auto every = allCases<Qwen3ModelVariant>();
    const QList<Qwen3ModelVariant> variants =
        variant ? QList<Qwen3ModelVariant>{*variant} : QList<Qwen3ModelVariant>(every.begin(), every.end());
    for (Qwen3ModelVariant each : variants) {
        const QString folder = modelFolder(each);
        if (QFileInfo::exists(folder) && ModelInstaller::removePath(folder))
            qCDebug(lcTranscription) << "[Qwen3ASR] Deleted:" << QFileInfo(folder).fileName();
    }
    for (const QString& cache : Qwen3Recognizer::cacheFolders())
        ModelInstaller::removePath(cache);
}
