#include "models/views/ModelDownloads.h"

#include "models/ModelDownloader.h"

#include <QFuture>

DownloaderModelDownloads::DownloaderModelDownloads(ModelDownloader& downloader, Qwen3Control qwen3)
    : downloader_(downloader), qwen3_(std::move(qwen3)) {}

void DownloaderModelDownloads::downloadModel(const WhisperModel& model) {
    downloader_.downloadModel(model);
}

QSet<QString> DownloaderModelDownloads::activeDownloads() const {
    return downloader_.activeDownloads();
}

std::optional<double> DownloaderModelDownloads::downloadProgress(const QString& modelId) const {
    // Kind and progress come from one reading of the state, so the fraction belongs to the kind
    // that was tested.
    const DownloadState state = downloader_.downloadState(modelId);
    if (state.kind != DownloadState::Kind::downloading)
        return std::nullopt;
    return state.progress;
}

bool DownloaderModelDownloads::isProcessing(const QString& modelId) const {
    return downloader_.downloadState(modelId).kind == DownloadState::Kind::processing;
}

void DownloaderModelDownloads::cancelDownload(const QString& modelId) {
    downloader_.cancelDownload(modelId);
}

std::expected<void, DomainError> DownloaderModelDownloads::deleteModel(const WhisperModel& model) {
    return downloader_.deleteModel(model);
}

QFuture<std::optional<QString>> DownloaderModelDownloads::loadQwen3() {
    // Without a loader the future is already finished and holds a text, which callers handle like
    // any failed load.
    if (!qwen3_.load)
        return QtFuture::makeReadyFuture(
            std::optional<QString>(QStringLiteral("not available on this system")));
    return qwen3_.load();
}

std::optional<double> DownloaderModelDownloads::qwen3DownloadProgress() const {
    return qwen3_.progress ? qwen3_.progress() : std::nullopt;
}

void DownloaderModelDownloads::deleteQwen3() {
    if (qwen3_.remove)
        qwen3_.remove();
}
