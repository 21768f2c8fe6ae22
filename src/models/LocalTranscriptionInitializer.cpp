/*
 * Runs the start-up steps one after another on a pool thread: bundled models are copied, the
 * catalogue is synced into the model table and, if no row is marked downloaded, the default model
 * is saved with its mark. Failures are only logged, and a failed sync ends the sequence before the
 * default model is looked at.
 */
#include "models/LocalTranscriptionInitializer.h"

#include "core/TranscriptionLog.h"
#include "models/ModelBundleManager.h"
#include "models/ModelCatalogueStore.h"
#include "models/WhisperModelCatalog.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Fetches nothing: with no downloaded row, saving the default mark is all it does. One downloaded
// row is enough to leave the table as it is, whichever model that row is for.
void checkDefaultModel(ModelCatalogueStore& database, const ModelSources& sources) {
    const auto rows = database.getAllModels();
    if (!rows) {
        qCDebug(lcTranscription) << "✗ Failed to check/download default model:" << rows.error().description();
        return;
    }
    const auto downloaded =
        std::count_if(rows->cbegin(), rows->cend(), [](const WhisperModel& row) { return row.isDownloaded; });
    if (downloaded > 0) {
        qCDebug(lcTranscription) << "✓ Found" << downloaded << "downloaded model(s)";
        return;
    }
    auto model = WhisperModelCatalog::defaultModel(sources);
    if (!model)
        return;
    model->isDefault = true;
    if (const auto saved = database.saveModel(*model); !saved)
        qCDebug(lcTranscription) << "✗ Failed to check/download default model:"
                                 << saved.error().description();
}

} // namespace

LocalTranscriptionInitializer::LocalTranscriptionInitializer(ModelCatalogueStore& database,
                                                             const ModelSources& sources,
                                                             ModelBundleManager& bundles)
    : database_(database), sources_(sources), bundles_(bundles) {}

QFuture<void> LocalTranscriptionInitializer::initialize() {
    // The task reads the members through this, so this object and the three it refers to must
    // outlive the returned future.
    return QtConcurrent::run([this] { runStartupSequence(database_, sources_, bundles_); });
}

void LocalTranscriptionInitializer::runStartupSequence(ModelCatalogueStore& database,
                                                       const ModelSources& sources,
                                                       ModelBundleManager& bundles) {
    WhisperModelCatalog::logDownloadSources(sources);
    // Returns no result, so a copy that fails does not keep the catalogue from being synced.
    bundles.copyBundledModelsIfNeeded();
    // A short pause, off the GUI thread, so start-up work of the first frames goes first.
    QThread::msleep(200);
    if (const auto synced = WhisperModelCatalog::syncDatabase(database, sources); !synced) {
        qCDebug(lcTranscription) << "✗ Failed to initialize model catalog:" << synced.error().description();
        return;
    }
    checkDefaultModel(database, sources);
}
