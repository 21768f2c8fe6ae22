/*
 * Finds a local model's files by looking in the models folder before the shipped ones, and answers
 * from the disk on each call.
 */
#include "models/ModelFiles.h"

#include "core/StoredValue.h"
#include "models/ModelInstaller.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"

#include <QDir>
#include <QFileInfo>

namespace ModelFiles {

std::optional<QString> installedPath(const WhisperModel& model, const ModelSources& sources) {
    if (!ModelInstaller::isPlainFileName(model.fileName))
        return std::nullopt;
    const QString installed = QDir(sources.modelsDirectory()).filePath(model.fileName);
    // exists() accepts folders as well as files, since a model can be either.
    if (QFileInfo::exists(installed))
        return installed;
    return sources.bundledModelPath(model.fileName);
}

// An id that the catalogue does not list counts as not installed.
bool isInstalled(const QString& modelId, const ModelSources& sources) {
    for (const WhisperModel& model : WhisperModelCatalog::models(sources)) {
        if (StoredValue::uuidText(model.id) == modelId)
            return installedPath(model, sources).has_value();
    }
    return false;
}

QString qwen3Folder(const ModelSources& sources, Qwen3ModelVariant variant) {
    return QDir(sources.modelsDirectory()).filePath(toRawValue(variant));
}

} // namespace ModelFiles

// Tests for the weights file, so a folder without it does not count.
bool isQwen3ModelDownloaded(const ModelSources& sources) {
    return QFileInfo(QDir(ModelFiles::qwen3Folder(sources)).filePath(QStringLiteral("model.safetensors")))
        .isFile();
}
