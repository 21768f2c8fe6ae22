#pragma once

#include "models/ModelSelection.h"
#include "models/WhisperModel.h"
#include "storage/DatabaseError.h"
#include "storage/LanguageSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

class DatabaseManager;
class SqliteStatement;
struct sqlite3;

// The local model catalogue (local_whisper_models), the per-model language settings and the model
// selection kept in the settings row, on the shared connection. Every operation runs synchronously on its
// caller's thread; the connection is serialized, so any thread may call.
class ModelCatalogueStore {
public:
    // The tables are made by the schema steps when the connection opens.
    explicit ModelCatalogueStore(DatabaseManager& manager);

    template <typename T> using Result = std::expected<T, DatabaseError>;

    Result<void> saveModel(const WhisperModel& model); // insert or replace by id
    Result<QList<WhisperModel>> getAllModels();        // ascending by name

    // Model selection in the settings row. Keys of the previous models:
    static constexpr const char* previousLocalModelKey = "previousLocalModel";
    static constexpr const char* previousCloudModelKey = "previousCloudModel";
    Result<void> saveSelectedModel(const QString& modelId, const QString& modelType,
                                   const std::optional<QByteArray>& modelData);
    Result<std::optional<ModelSelection>> getSelectedModel();
    Result<void> savePreviousModel(const QString& key, const QString& modelId, const QString& modelType,
                                   const std::optional<QByteArray>& modelData);
    Result<std::optional<ModelSelection>> getPreviousModel(const QString& key);

    Result<std::optional<LanguageSettings>> getModelLanguageSettings(const QString& modelId);
    Result<void> saveModelLanguageSettings(const QString& modelId, const QString& inputLanguage,
                                           bool translateToEnglish);

    // Reads a row of the column list that the queries select; none when the row cannot be read.
    static std::optional<WhisperModel> modelFromRow(const SqliteStatement& row);

private:
    sqlite3* db() const;
    Result<void> saveModelSelection(const char* sql, const QString& modelId, const QString& modelType,
                                    const std::optional<QByteArray>& modelData);
    Result<std::optional<ModelSelection>> readModelSelection(const char* sql);

    DatabaseManager& manager_;
};
