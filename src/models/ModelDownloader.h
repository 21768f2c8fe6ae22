#pragma once

#include "models/DownloadState.h"
#include "models/FileDownload.h"
#include "models/ModelDownloadObserver.h"
#include "models/WhisperModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <expected>

class ModelSources;

// Brings local model files into the models folder: nothing when the model is there, a copy when it ships
// with the program, else a transfer from the record's address and, after a failed transfer, once more from
// the public hub. Lives on the main thread; installation runs on a worker.
//
// Notifications: "modelDownloadStarted" (modelId, model, source, sourceName, url), "modelDownloadProgress"
// (modelId, progress, bytesWritten, totalBytes), "modelDownloadCompleted" (modelId), "modelDownloadFailed"
// (modelId, error), "modelDownloadCancelled" (modelId).
class ModelDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr const char* errorDomain = "ModelDownloader";

    // Files go to the sources' models folder, from their addresses.
    explicit ModelDownloader(ModelSources& sources, QObject* parent = nullptr);
    ModelDownloader(ModelSources& sources, ModelDownloadObserver& observer, QObject* parent = nullptr);
    ~ModelDownloader() override;

    // The one observer told of progress and of running downloads; none to stop telling.
    void setObserver(ModelDownloadObserver* observer);

    QHash<QString, DownloadState> downloadStates() const { return downloadStates_; }
    DownloadState downloadState(const QString& modelId) const { return downloadStates_.value(modelId); }
    QSet<QString> activeDownloads() const { return activeDownloads_; }

    void downloadModel(const WhisperModel& model);
    void copyBundledModel(const WhisperModel& model);
    void startDownload(const WhisperModel& model, bool usePrimary);
    void cancelDownload(const QString& modelId);
    // Removes the installed files; the file system's error when the model itself cannot be removed.
    std::expected<void, DomainError> deleteModel(const WhisperModel& model);

Q_SIGNALS:
    void downloadStatesChanged();
    void activeDownloadsChanged();

private:
    struct Task {
        QPointer<FileDownload> download;
        bool primary = true;
    };

    void setState(const QString& modelId, DownloadState state);
    void setActive(const QString& modelId, bool active);
    void forget(const QString& modelId);
    void returnFreedMemoryWhenIdle();
    QString modelIdFor(const FileDownload* download) const;
    std::optional<WhisperModel> listedModel(const QString& modelId) const;
    QString destinationOf(const WhisperModel& model) const;

    void onProgress(FileDownload* download, qint64 received, qint64 total);
    void onFinished(FileDownload* download, const FileDownload::Result& result);
    void install(const QString& modelId, const QString& file, const WhisperModel& model);
    void completeDownload(const QString& modelId);
    void failDownload(const QString& modelId, const DomainError& error, bool announce);

    ModelSources& sources_;
    ModelDownloadObserver* observer_ = nullptr;
    QHash<QString, DownloadState> downloadStates_;
    QSet<QString> activeDownloads_;
    QHash<QString, Task> downloadTasks_;
};
