#pragma once

#include "core/DomainError.h"
#include "models/ModelFiles.h"
#include "models/Qwen3ModelVariant.h"
#include "transcription/Qwen3Recognizer.h"
#include "transcription/SpeechEngine.h"

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

class ClockTimer;
class ModelSources;

// The Qwen3 engine: fetches the model archive from the content server, unpacks it into the models folder,
// loads it into the Qwen3 recognizer and transcribes with it. A system without a Qwen3 recognizer fails
// every load with "not available on this system" before downloading anything.
//
// Progress as the models screen sees it: fraction × 0.8 while the archive arrives, 0.82 once it is whole,
// 0.85 once unpacked, 0.85 + 0.15 × the loader's fraction while loading, 1.0 when loaded.
class Qwen3ASRService : public QObject, public SpeechEngine {
    Q_OBJECT
public:
    using TranscriptionOutcome = Outcome;

    static constexpr const char* errorDomain = "Qwen3ASR";
    static constexpr const char* serviceErrorDomain = "Qwen3ASRService";
    static constexpr int watchdogIntervalMs = 3000;

    // The archive comes from the sources' content server.
    explicit Qwen3ASRService(ModelSources& sources, QObject* parent = nullptr);
    ~Qwen3ASRService() override;

    double downloadProgress() const;
    bool isDownloading() const;
    std::optional<double> activeDownloadProgress() const; // present only while downloading or loading
    bool isLoaded() const override;

    // The engine's calls, blocking on the ones below. The model always lives in modelFolder(), so a load
    // ignores location; it may fetch the model, so nothing loads it ahead.
    LoadResult load(const QString& location) override;
    bool unload() override;
    bool loadsAhead() const override { return false; }
    Outcome transcribe(const QString& audioPath, const SpeechOptions& options) override;

    // Makes sure the model is on disk and loaded. Overlapping calls share one load and all wait for it.
    QFuture<LoadResult> loadModel();
    // language "auto" lets the model detect it (the result then says "en").
    QFuture<TranscriptionOutcome> transcribe(const QString& audioPath, const QString& language);
    QFuture<std::expected<void, DomainError>> downloadAndExtractZip(const QString& address,
                                                                    const QString& folder);
    // Deletes the variant's folder (every variant's when none is given) and the recognizer's caches.
    void deleteModel(std::optional<Qwen3ModelVariant> variant = std::nullopt);

    // A WAV file as 16 kHz mono float samples.
    static std::expected<std::vector<float>, DomainError> loadAudioSamples(const QString& audioPath);
    QString modelFolder(Qwen3ModelVariant variant = Qwen3ModelVariant::base) const;
    QString archiveURL() const;

Q_SIGNALS:
    void downloadProgressChanged();
    void isDownloadingChanged();

private:
    QFuture<LoadResult> startLoad();
    LoadResult finishLoad(const std::expected<void, DomainError>& onDisk);
    void startArchiveDownload(const QString& address, const QString& folder,
                              std::shared_ptr<QPromise<std::expected<void, DomainError>>> promise);
    void setProgress(double progress);
    void setDownloading(bool downloading);
    void setWatchdog(bool running, double audioDuration);

    ModelSources& sources_;
    QThreadPool pool_;
    std::unique_ptr<ClockTimer> watchdog_;
    int watchdogSeconds_ = 0;
    double watchdogAudioDuration_ = 0.0;

    mutable QMutex loadMutex_; // guards the load in flight and the loaded model
    QFuture<LoadResult> loading_;
    std::shared_ptr<Qwen3Recognizer> model_;
    std::optional<Qwen3ModelVariant> loadedVariant_;
    bool isLoading_ = false;

    mutable QMutex stateMutex_;
    double downloadProgress_ = 0.0;
    bool isDownloading_ = false;
};
