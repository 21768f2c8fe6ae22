#pragma once

#include "models/WhisperModel.h"

class ModelSources;

// Copies the model files shipped with the program into the models folder, so a model that came with the
// program works without a download. An installed file is never replaced. Blocks on the disk: run it off
// the GUI thread.
class ModelBundleManager {
public:
    explicit ModelBundleManager(ModelSources& sources);

    // Every catalogue model whose file is shipped and missing from the models folder; nothing when the
    // models folder cannot be made.
    void copyBundledModelsIfNeeded();
    // Copies model's shipped file when the models folder lacks it, then posts "modelBecameAvailable"
    // (modelId, source "bundled").
    void copyBundledModelIfNeeded(const WhisperModel& model);

private:
    ModelSources& sources_;
};
