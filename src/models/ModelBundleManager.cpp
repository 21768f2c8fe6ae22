/*
 * Copies models shipped with the program into the models folder, one catalogue entry at a time.
 * Each entry stands alone: one that is skipped or fails to copy does not stop the next.
 */
#include "models/ModelBundleManager.h"

#include "core/TranscriptionLog.h"
#include "models/ModelInstaller.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"

#include <QDir>
#include <QFileInfo>

ModelBundleManager::ModelBundleManager(ModelSources& sources) : sources_(sources) {}

void ModelBundleManager::copyBundledModelsIfNeeded() {
    const QString folder = sources_.modelsDirectory();
    if (!QDir().mkpath(folder)) {
        qCDebug(lcTranscription) << "[ModelBundleManager] Could not create the models folder" << folder;
        return;
    }
    for (const WhisperModel& model : WhisperModelCatalog::models(sources_))
        copyBundledModelIfNeeded(model);
}

void ModelBundleManager::copyBundledModelIfNeeded(const WhisperModel& model) {
    // The name is joined to the folder path as it stands, so one with directory parts could lead
    // outside the folder.
    if (!ModelInstaller::isPlainFileName(model.fileName))
        return;
    const QString destination = QDir(sources_.modelsDirectory()).filePath(model.fileName);
    // A file already there is never overwritten, which also makes repeated starts cheap.
    if (QFileInfo::exists(destination))
        return;
    const auto source = sources_.bundledModelPath(model.fileName);
    if (!source)
        return;
    if (!ModelInstaller::copyIntoPlace(*source, destination)) {
        qCDebug(lcTranscription) << "[ModelBundleManager] Copy failed:" << *source << "->" << destination;
        return;
    }
    qCDebug(lcTranscription) << "[ModelBundleManager] Copied" << model.fileName
                             << QFileInfo(destination).size() << "bytes";
}
