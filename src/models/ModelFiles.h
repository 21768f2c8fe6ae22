#pragma once

#include "models/Qwen3ModelVariant.h"
#include "models/WhisperModel.h"

#include <QString>

#include <optional>

class ModelSources;

// Where the files of a local model are, and whether they are there.
namespace ModelFiles {

// The model's file or folder: in the models folder, else shipped with the program. None when it is in
// neither place or its name is not a plain file name.
std::optional<QString> installedPath(const WhisperModel& model, const ModelSources& sources);

// Whether the files of the catalogue model with this identifier are installed.
bool isInstalled(const QString& modelId, const ModelSources& sources);

// The folder of a Qwen3 model variant in the models folder.
QString qwen3Folder(const ModelSources& sources, Qwen3ModelVariant variant = Qwen3ModelVariant::base);

} // namespace ModelFiles

// True when the Qwen3 model is installed: "model.safetensors" in the models folder's "qwen3-asr-base".
bool isQwen3ModelDownloaded(const ModelSources& sources);
