#pragma once

#include "models/LLMModelDefinition.h"
#include "models/UnifiedModel.h"
#include "providers/ProviderType.h"

#include <QHash>
#include <QList>

#include <optional>

class ModelSources;

// The speech models the program knows without asking anyone, and the chat models per provider. Built once
// per run on first use (the local models' download addresses follow the sources of the first call); four
// of the cloud entries get a new identifier in every run.
namespace UnifiedModelRegistry {

const QList<UnifiedModel>& localModels(const ModelSources& sources);
const QList<UnifiedModel>& cloudModels();
const QHash<ProviderType, QList<LLMModelDefinition>>& llmModels();

// The provider's chat models; none for a provider without an entry.
QList<LLMModelDefinition> llmModels(ProviderType provider);

// The known SHA-256 of a local model's download, looked up by the model's identifier.
std::optional<QString> sha256For(const QUuid& modelId);

} // namespace UnifiedModelRegistry
