/*
 * Stands in for the real downloads without a network: the overrides record their calls in public
 * lists and counters or answer from public state that the test fills. A transfer enters active in
 * downloadModel and leaves it through finish or cancelDownload. Files are written only by finish
 * and removed only by deleteModel, both in the models directory of the given sources. The Qwen3
 * load runs through a promise instead, which endQwen3 resolves, so loadQwen3 has to come first.
 */
#pragma once

// The Models page's downloads as a test drives them: which transfers run, their progress, and the Qwen3
// fetch, all set by the test.
#include "core/StoredValue.h"
#include "models/ModelSources.h"
#include "models/views/ModelDownloads.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPromise>

#include <memory>

class FakeModelDownloads final : public ModelDownloads {
public:
    explicit FakeModelDownloads(const ModelSources& sources) : sources_(sources) {}

    // A started transfer runs until the test ends it; a model already installed ends at once.
    void downloadModel(const WhisperModel& model) override {
        // Recorded before the file check, so started also holds requests for models that are
        // already installed.
        started.append(model);
        if (!QFile::exists(QDir(sources_.modelsDirectory()).filePath(model.fileName)))
            active.insert(StoredValue::uuidText(model.id));
    }
    QSet<QString> activeDownloads() const override { return active; }
    std::optional<double> downloadProgress(const QString& modelId) const override {
        // A missing entry gives nullopt, which is not the same as a stored 0.0.
        return progress.contains(modelId) ? std::optional<double>(progress.value(modelId)) : std::nullopt;
    }
    bool isProcessing(const QString& modelId) const override { return processing.contains(modelId); }
    void cancelDownload(const QString& modelId) override {
        cancelled.append(modelId);
        active.remove(modelId);
        progress.remove(modelId);
    }
    std::expected<void, DomainError> deleteModel(const WhisperModel& model) override {
        deleteAttempts.append(model);
        // The failure stays set until the test resets it, so later deletes fail too, and the file
        // is left in place.
        if (deleteFailure)
            return std::unexpected(*deleteFailure);
        QFile::remove(QDir(sources_.modelsDirectory()).filePath(model.fileName));
        return {};
    }
    QFuture<std::optional<QString>> loadQwen3() override {
        // Each call makes a new promise; endQwen3 resolves only the latest one.
        qwen3Load = std::make_shared<QPromise<std::optional<QString>>>();
        qwen3Load->start();
        ++qwen3Loads;
        return qwen3Load->future();
    }
    std::optional<double> qwen3DownloadProgress() const override { return qwen3Progress; }
    void deleteQwen3() override { ++qwen3Deletes; }

    // Ends the running transfer of model, having written its file when installed.
    void finish(const WhisperModel& model, bool installed) {
        if (installed) {
            QFile file(QDir(sources_.modelsDirectory()).filePath(model.fileName));
            file.open(QIODevice::WriteOnly);
            file.write("model");
        }
        // Unlike cancelDownload, this leaves any progress the test set for the model.
        active.remove(StoredValue::uuidText(model.id));
    }
    void endQwen3(std::optional<QString> failure) {
        qwen3Load->addResult(failure);
        qwen3Load->finish();
    }

    QSet<QString> active;
    QHash<QString, double> progress;
    QSet<QString> processing;
    QList<WhisperModel> started;
    QStringList cancelled;
    QList<WhisperModel> deleteAttempts;
    std::optional<DomainError> deleteFailure;
    std::shared_ptr<QPromise<std::optional<QString>>> qwen3Load;
    int qwen3Loads = 0;
    int qwen3Deletes = 0;
    std::optional<double> qwen3Progress;

private:
    // Held by reference, so the sources must outlive this object.
    const ModelSources& sources_;
};
