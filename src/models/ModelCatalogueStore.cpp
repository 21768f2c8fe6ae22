/*
 * Reads and writes three tables through prepared statements: the model catalogue, the per-model
 * language settings and the single settings row that holds the model selections. Statements run on
 * the connection the database manager hands out, and a failure comes back as a DatabaseError
 * value. The selected, previous local and previous cloud model share one write helper and one read
 * helper; the public methods differ in the SQL they pass. A missing row or a NULL id is a
 * successful empty result, which callers must tell apart from an error. Catalogue rows are written
 * and read by position, so the column list, the bindings and the row reader must change together.
 */
#include "models/ModelCatalogueStore.h"

#include "core/StoredValue.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "storage/SqliteStatement.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <sqlite3.h>

namespace {

// Named columns rather than "SELECT *": the reader goes by position, and a table that was altered by hand
// must not shift them.
#define MODEL_COLUMNS                                                                                        \
    "id, name, file_name, size, download_url, coreml_url, is_downloaded, download_progress, local_path, "    \
    "language, model_type, performance_data, is_default, last_used"

// The document is rendered to UTF-8 bytes and turned back into a string, because the column is
// bound as text.
QString compactJson(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

ModelCatalogueStore::ModelCatalogueStore(DatabaseManager& manager) : manager_(manager) {}

// Asked of the manager on each use instead of being kept. The selection and language methods test
// the result for null before they prepare a statement.
sqlite3* ModelCatalogueStore::db() const {
    return manager_.db();
}

// Writes all fourteen columns, so on a conflict the old row is replaced as a whole and nothing of
// it is merged in. A caller that wants to change one field must pass the complete model.
ModelCatalogueStore::Result<void> ModelCatalogueStore::saveModel(const WhisperModel& model) {
    SqliteStatement insert(db(), "INSERT OR REPLACE INTO local_whisper_models (" MODEL_COLUMNS ")\n"
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    if (!insert.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // Bind positions count from 1 while the reader's columns count from 0: performance_data is
    // bound at 12 here and read at 11 in modelFromRow. A column added in the middle of the list
    // shifts the numbers after it in both places.
    insert.bindText(1, StoredValue::uuidText(model.id));
    insert.bindText(2, model.name);
    insert.bindText(3, model.fileName);
    insert.bindInt(4, model.size);
    insert.bindText(5, model.downloadURL);
    insert.bindOptionalText(6, model.coreMLURL);
    insert.bindBool(7, model.isDownloaded);
    insert.bindReal(8, model.downloadProgress);
    insert.bindOptionalText(9, StoredValue::pathText(model.localPath));
    insert.bindText(10, model.language);
    insert.bindText(11, toRawValue(model.modelType));
    insert.bindText(12, compactJson(model.performance.toJson()));
    insert.bindBool(13, model.isDefault);
    // A model that was not used yet stores NULL, which modelFromRow turns back into an empty
    // lastUsed.
    insert.bindOptionalText(14, model.lastUsed ? std::optional(StoredValue::dateText(*model.lastUsed))
                                               : std::nullopt);
    if (insert.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

// Any step result other than a row ends the loop. SQLITE_DONE means that the table was read to its
// end; with anything else the rows gathered so far are dropped and an error is returned, so a
// caller does not take a partial list for the whole catalogue.
ModelCatalogueStore::Result<QList<WhisperModel>> ModelCatalogueStore::getAllModels() {
    SqliteStatement query(db(), "SELECT " MODEL_COLUMNS " FROM local_whisper_models ORDER BY name;");
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    QList<WhisperModel> models;
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        // A row whose id cannot be read is skipped, so one bad row does not hide the other models.
        if (auto model = modelFromRow(query))
            models.append(std::move(*model));
    }
    if (result != SQLITE_DONE)
        return std::unexpected(DatabaseError::queryFailed);
    return models;
}

// The id is the one column that must be readable, as models are looked up by it. Other columns
// fall back to a default when they are NULL or cannot be interpreted, for example an unknown
// model_type becomes base.
std::optional<WhisperModel> ModelCatalogueStore::modelFromRow(const SqliteStatement& row) {
    const auto idText = row.text(0);
    const auto id = idText ? StoredValue::parseUuid(*idText) : std::nullopt;
    if (!id)
        return std::nullopt;
    // Text that is not valid JSON parses to a null document, whose object() is empty.
    // ModelPerformance::fromJson then decides, and the default figures below stand in when it
    // gives no value.
    const auto performance =
        ModelPerformance::fromJson(QJsonDocument::fromJson(row.textOr(11, "").toUtf8()).object());
    const auto lastUsed = row.text(13);
    // The last three fields have no column in the list, so they get the same fixed values for each
    // row, whatever the saved model held.
    return WhisperModel{
        .id = *id,
        .name = row.textOr(1, ""),
        .fileName = row.textOr(2, ""),
        .size = row.int64(3),
        .downloadURL = row.textOr(4, ""),
        .coreMLURL = row.text(5),
        .isDownloaded = row.int64(6) == 1,
        .downloadProgress = row.real(7),
        .localPath = StoredValue::parsePath(row.text(8)),
        .language = row.textOr(9, "multilingual"),
        .modelType = fromRawValue<WhisperModelType>(row.textOr(10, "")).value_or(WhisperModelType::base),
        .performance = performance.value_or(ModelPerformance{1.0, 0.9, 0, true}),
        .isDefault = row.int64(12) == 1,
        .lastUsed = lastUsed ? StoredValue::parseDate(*lastUsed) : std::nullopt,
        .isMultilingual = true,
        .supportedLanguages = {"en"},
        .architecture = UnifiedModelArchitecture::whisper,
    };
}

// Runs an UPDATE whose three placeholders must be id, type and data in that order. Failures here,
// a failed prepare included, are reported as insertFailed.
ModelCatalogueStore::Result<void>
ModelCatalogueStore::saveModelSelection(const char* sql, const QString& modelId, const QString& modelType,
                                        const std::optional<QByteArray>& modelData) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    // An UPDATE that matches no row still ends with SQLITE_DONE. Without the settings row in place
    // first, the selection would be lost while the caller was told it had been saved.
    if (!ensureSettingsRow(db()))
        return std::unexpected(DatabaseError::insertFailed);
    SqliteStatement update(db(), sql);
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::insertFailed);
    update.bindText(1, modelId);
    update.bindText(2, modelType);
    if (modelData) {
        // The decoder converts when its result is assigned to the QString, so hasError() has to be
        // asked after that line. Data that fails to decode is stored as an empty string, not as
        // text with replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(*modelData);
        update.bindText(3, decoder.hasError() ? QString("") : text);
    } else {
        // NULL records that there was no data, and the old data must not stay beside a new model
        // id.
        update.bindNull(3);
    }
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

// Expects a SELECT of id, type and data in that order. The queries passed here filter on id = 1,
// so a single step is enough.
ModelCatalogueStore::Result<std::optional<ModelSelection>>
ModelCatalogueStore::readModelSelection(const char* sql) {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    SqliteStatement query(db(), sql);
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::queryFailed);
    const int step = query.step();
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        return std::unexpected(DatabaseError::queryFailed);
    // No settings row, or a row without an id or a type, means that nothing was selected. The test
    // also guarantees that the two texts dereferenced below are present.
    if (step == SQLITE_DONE || query.isNull(0) || query.isNull(1))
        return std::optional<ModelSelection>();
    return ModelSelection{
        .modelId = *query.text(0),
        .modelType = *query.text(1),
        .modelData = query.isNull(2) ? std::nullopt : std::optional(query.textOr(2, "").toUtf8()),
    };
}

ModelCatalogueStore::Result<void>
ModelCatalogueStore::saveSelectedModel(const QString& modelId, const QString& modelType,
                                       const std::optional<QByteArray>& modelData) {
    return saveModelSelection("UPDATE local_settings SET selected_model_id = ?, selected_model_type = ?, "
                              "selected_model_data = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1;",
                              modelId, modelType, modelData);
}

ModelCatalogueStore::Result<std::optional<ModelSelection>> ModelCatalogueStore::getSelectedModel() {
    return readModelSelection("SELECT selected_model_id, selected_model_type, selected_model_data FROM "
                              "local_settings WHERE id = 1;");
}

// Column names cannot be bound as parameters, so the key picks between two complete statements. An
// unknown key is an error here, while getPreviousModel answers it with an empty result.
ModelCatalogueStore::Result<void>
ModelCatalogueStore::savePreviousModel(const QString& key, const QString& modelId, const QString& modelType,
                                       const std::optional<QByteArray>& modelData) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    if (key == previousLocalModelKey) {
        return saveModelSelection("UPDATE local_settings SET previous_local_model_id = ?, "
                                  "previous_local_model_type = ?, previous_local_model_data = ?, "
                                  "updated_at = CURRENT_TIMESTAMP WHERE id = 1;",
                                  modelId, modelType, modelData);
    }
    if (key == previousCloudModelKey) {
        return saveModelSelection("UPDATE local_settings SET previous_cloud_model_id = ?, "
                                  "previous_cloud_model_type = ?, previous_cloud_model_data = ?, "
                                  "updated_at = CURRENT_TIMESTAMP WHERE id = 1;",
                                  modelId, modelType, modelData);
    }
    return std::unexpected(DatabaseError::insertFailed);
}

ModelCatalogueStore::Result<std::optional<ModelSelection>>
ModelCatalogueStore::getPreviousModel(const QString& key) {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    if (key == previousLocalModelKey) {
        return readModelSelection("SELECT previous_local_model_id, previous_local_model_type, "
                                  "previous_local_model_data FROM local_settings WHERE id = 1;");
    }
    if (key == previousCloudModelKey) {
        return readModelSelection("SELECT previous_cloud_model_id, previous_cloud_model_type, "
                                  "previous_cloud_model_data FROM local_settings WHERE id = 1;");
    }
    return std::optional<ModelSelection>();
}

// A model without a row gives an empty result, so the caller can tell "never set" from stored
// values. When the row exists, COALESCE turns a NULL language into "auto" and a NULL flag into 0,
// which reads as false.
ModelCatalogueStore::Result<std::optional<LanguageSettings>>
ModelCatalogueStore::getModelLanguageSettings(const QString& modelId) {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    SqliteStatement query(db(), "SELECT COALESCE(input_language, 'auto'), COALESCE(translate_to_english, 0) "
                                "FROM model_language_settings WHERE model_id = ?;");
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    query.bindText(1, modelId);
    const int step = query.step();
    if (step == SQLITE_DONE)
        return std::optional<LanguageSettings>();
    if (step != SQLITE_ROW)
        return std::unexpected(DatabaseError::queryFailed);
    return LanguageSettings{.language = query.textOr(0, "auto"), .translateToEnglish = query.int64(1) != 0};
}

ModelCatalogueStore::Result<void> ModelCatalogueStore::saveModelLanguageSettings(const QString& modelId,
                                                                                 const QString& inputLanguage,
                                                                                 bool translateToEnglish) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    // Both settings are written together, so a caller that changes one must pass the current value
    // of the other. Replacing the earlier row depends on the table's uniqueness constraint for the
    // model.
    SqliteStatement insert(db(), "INSERT OR REPLACE INTO model_language_settings "
                                 "(model_id, input_language, translate_to_english) VALUES (?, ?, ?);");
    if (!insert.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    insert.bindText(1, modelId);
    insert.bindText(2, inputLanguage);
    insert.bindBool(3, translateToEnglish);
    if (insert.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}
