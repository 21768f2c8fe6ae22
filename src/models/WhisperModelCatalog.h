#pragma once

#include "models/WhisperModel.h"
#include "storage/DatabaseError.h"

#include <QList>

#include <expected>
#include <optional>

class ModelCatalogueStore;
class ModelSources;

// The local models in the engine front's own record: sixteen ggml files and the Parakeet model.
namespace WhisperModelCatalog {

// Built once per run, on the first call; download addresses follow the sources given then.
const QList<WhisperModel>& models(const ModelSources& sources);

// A copy of "Medium (Multilingual)", the default local model (its isDefault stays false here).
std::optional<WhisperModel> defaultModel(const ModelSources& sources);

// First start (empty table): saves every entry, then the default model marked default (and downloaded
// when shipped with the program). Later starts: marks rows whose files are shipped as downloaded. Stops at
// the first database failure. Blocks; run it off the GUI thread.
std::expected<void, DatabaseError> syncDatabase(ModelCatalogueStore& database, const ModelSources& sources);

// Debug lines naming the first entries' sources.
void logDownloadSources(const ModelSources& sources);

} // namespace WhisperModelCatalog
