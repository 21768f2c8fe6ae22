#pragma once

#include "core/DomainError.h"
#include "models/WhisperModel.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class ModelDownloader;

// What the Models page and its cards drive of the model downloads: the downloader's transfers of whisper
// and Parakeet models and the Qwen3 engine's own fetch. Models are keyed by the upper-case text of their id.
class ModelDownloads {
public:
    virtual ~ModelDownloads() = default;

    virtual void downloadModel(const WhisperModel& model) = 0;
    virtual QSet<QString> activeDownloads() const = 0;
    // The fraction received while the transfer runs; none otherwise.
    virtual std::optional<double> downloadProgress(const QString& modelId) const = 0;
    // The files arrived and are being unpacked or checked.
    virtual bool isProcessing(const QString& modelId) const = 0;
    virtual void cancelDownload(const QString& modelId) = 0;
    virtual std::expected<void, DomainError> deleteModel(const WhisperModel& model) = 0;

    // Fetches the Qwen3 model when missing and loads it; the future holds the failure's text, none when
    // loaded.
    virtual QFuture<std::optional<QString>> loadQwen3() = 0;
    virtual std::optional<double> qwen3DownloadProgress() const = 0;
    virtual void deleteQwen3() = 0;
};

// The Qwen3 engine as the page sees it; the engine sits in a layer above the models.
struct Qwen3Control {
    std::function<QFuture<std::optional<QString>>()> load;
    std::function<std::optional<double>()> progress;
    std::function<void()> remove;
};

// The program's downloads: the shared downloader and the Qwen3 engine.
class DownloaderModelDownloads final : public ModelDownloads {
public:
    DownloaderModelDownloads(ModelDownloader& downloader, Qwen3Control qwen3);

    void downloadModel(const WhisperModel& model) override;
    QSet<QString> activeDownloads() const override;
    std::optional<double> downloadProgress(const QString& modelId) const override;
    bool isProcessing(const QString& modelId) const override;
    void cancelDownload(const QString& modelId) override;
    std::expected<void, DomainError> deleteModel(const WhisperModel& model) override;
    QFuture<std::optional<QString>> loadQwen3() override;
    std::optional<double> qwen3DownloadProgress() const override;
    void deleteQwen3() override;

private:
    ModelDownloader& downloader_;
    Qwen3Control qwen3_;
};
