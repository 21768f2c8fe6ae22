#pragma once

// Lookups of built-in catalogue entries and a wait for futures, shared by the transcription tests.
#include "core/StoredValue.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelRegistry.h"
#include "models/WhisperModelCatalog.h"

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

// The unified catalogue's entry with that model name (local or cloud).
inline UnifiedModel unifiedEntry(const ModelSources& sources, const char* modelId) {
    for (const UnifiedModel& model :
         UnifiedModelRegistry::localModels(sources) + UnifiedModelRegistry::cloudModels()) {
        if (model.modelId == QLatin1String(modelId))
            return model;
    }
    ADD_FAILURE() << "no unified entry " << modelId;
    return {};
}

// The whisper catalogue's entry with that identifier.
inline WhisperModel catalogueEntry(const ModelSources& sources, const char* id) {
    for (const WhisperModel& model : WhisperModelCatalog::models(sources)) {
        if (StoredValue::uuidText(model.id) == QLatin1String(id))
            return model;
    }
    ADD_FAILURE() << "no catalogue entry " << id;
    return {};
}

// Runs the event loop until the future is done, then its result.
template <typename T> T awaitResult(const QFuture<T>& future, int timeoutMs = 60000) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs));
    if constexpr (!std::is_void_v<T>)
        return future.result();
}
