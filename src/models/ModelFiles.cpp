#include "models/ModelFiles.h"

#include "core/StoredValue.h"
#include "models/ModelInstaller.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"

#include <QDir>
#include <QFileInfo>

namespace ModelFiles {

std::optional<QString> installedPath(const WhisperModel& model) {
    if (!ModelInstaller::isPlainFileName(model.fileName))
        return std::nullopt;
    const QString installed = QDir(ModelSources::shared().modelsDirectory()).filePath(model.fileName);
    if (QFileInfo::exists(installed))
        return installed;
    return ModelSources::shared().bundledModelPath(model.fileName);
}

bool isInstalled(const QString& modelId) {
    for (const WhisperModel& model : WhisperModelCatalog::models()) {
        if (StoredValue::uuidText(model.id) == modelId)
            return installedPath(model).has_value();
    }
    return false;
}

QString qwen3Folder(Qwen3ModelVariant variant) {
    return QDir(ModelSources::shared().modelsDirectory()).filePath(toRawValue(variant));
}

} // namespace ModelFiles

bool isQwen3ModelDownloaded() {
    return QFileInfo(QDir(ModelFiles::qwen3Folder()).filePath(QStringLiteral("model.safetensors"))).isFile();
}
