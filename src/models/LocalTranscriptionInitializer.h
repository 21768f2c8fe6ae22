#pragma once

#include <QFuture>

class ModelBundleManager;
class ModelCatalogueStore;
class ModelSources;

// Makes the local-transcription side ready at every start: the storage exists, shipped models are
// copied into the models folder, the model table holds the built-in catalogue and, while no model is
// downloaded, the catalogue's default model carries the default mark. The work runs off the GUI thread;
// nothing waits for it and no failure reaches the user.
class LocalTranscriptionInitializer {
public:
    LocalTranscriptionInitializer(ModelCatalogueStore& database, const ModelSources& sources,
                                  ModelBundleManager& bundles);

    // Returns at once; the future completes when the start-up sequence has ended.
    QFuture<void> initialize();

    // The start-up sequence itself, blocking: bundle copies, catalogue sync, then the default-model mark.
    static void runStartupSequence(ModelCatalogueStore& database, const ModelSources& sources,
                                   ModelBundleManager& bundles);

private:
    ModelCatalogueStore& database_;
    const ModelSources& sources_;
    ModelBundleManager& bundles_;
};
