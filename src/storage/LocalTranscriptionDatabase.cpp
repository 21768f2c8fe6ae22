/*
 * Stores transcriptions, speech models and the program's settings in SQLite tables, over a
 * connection that a DatabaseManager supplies for each call. Construction creates or updates the
 * schema, and the read and write methods rely on it. History and model records are written whole
 * and rebuilt by position, while model choices, audio, language and storage settings share row 1
 * of local_settings, which a save creates before updating it. Most methods report failure through
 * a Result holding a DatabaseError, and reads keep "nothing stored" apart from an error where the
 * caller may need the difference. The mode override has its own table and answers with plain bool
 * or optional values plus log lines.
 */
#include "storage/LocalTranscriptionDatabase.h"

#include "core/OldLoggingService.h"
#include "core/StoredValue.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QtDebug>

#include <limits>

#include <sqlite3.h>

namespace {

// Run in this order at each construction. IF NOT EXISTS leaves a table that is already there
// untouched, so a column added here reaches existing databases only if createTables also passes it
// to addColumnIfMissing. The DEFAULT values matter as well: ensureSettingsRow inserts nothing but
// an id and lets them fill the rest of the settings row.
constexpr const char* createStatements[] = {
    "CREATE TABLE IF NOT EXISTS local_transcriptions ("
    "id TEXT PRIMARY KEY, text TEXT NOT NULL, audio_file_url TEXT, duration REAL DEFAULT 0, "
    "language TEXT DEFAULT 'en', model_used TEXT NOT NULL, created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, enhancement_prompt TEXT, enhanced_text TEXT, application_context TEXT, "
    "website_context TEXT, tags TEXT DEFAULT '[]', is_favorite INTEGER DEFAULT 0, "
    "source TEXT DEFAULT 'remote', sync INTEGER DEFAULT 0);",

    "CREATE TABLE IF NOT EXISTS local_whisper_models ("
    "id TEXT PRIMARY KEY, name TEXT NOT NULL, file_name TEXT NOT NULL, size INTEGER NOT NULL, "
    "download_url TEXT NOT NULL, coreml_url TEXT, is_downloaded INTEGER DEFAULT 0, "
    "download_progress REAL DEFAULT 0, local_path TEXT, language TEXT DEFAULT 'multilingual', "
    "model_type TEXT NOT NULL, performance_data TEXT NOT NULL, is_default INTEGER DEFAULT 0, "
    "last_used TEXT);",

    "CREATE TABLE IF NOT EXISTS local_settings ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, selected_model_id TEXT, selected_model_type TEXT, "
    "selected_model_data TEXT, recordings_directory TEXT, models_directory TEXT, "
    "max_recording_age REAL DEFAULT 2592000, auto_cleanup INTEGER DEFAULT 1, "
    "save_audio_files INTEGER DEFAULT 1, previous_local_model_id TEXT, previous_local_model_type TEXT, "
    "previous_local_model_data TEXT, previous_cloud_model_id TEXT, previous_cloud_model_type TEXT, "
    "previous_cloud_model_data TEXT, input_mode TEXT DEFAULT 'systemDefault', selected_device_id INTEGER, "
    "input_device TEXT, sample_rate REAL DEFAULT 16000, channels INTEGER DEFAULT 1, "
    "format TEXT DEFAULT 'wav', enable_vad INTEGER DEFAULT 1, vad_sensitivity REAL DEFAULT 0.5, "
    "silence_threshold REAL DEFAULT 0.1, silence_duration REAL DEFAULT 2.0, "
    "noise_suppression_enabled INTEGER DEFAULT 0, noise_suppression_strength TEXT DEFAULT 'medium', "
    "input_gain REAL DEFAULT 0.0, use_mono INTEGER DEFAULT 1, language TEXT DEFAULT 'auto', "
    "translate_to_english INTEGER DEFAULT 0, last_stats_sync TEXT, stats_enabled INTEGER DEFAULT 1, "
    "updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP);",

    "CREATE TABLE IF NOT EXISTS selected_mode_override ("
    "id INTEGER PRIMARY KEY, mode_id TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);",

    "CREATE TABLE IF NOT EXISTS model_language_settings ("
    "model_id TEXT PRIMARY KEY, input_language TEXT DEFAULT 'auto', translate_to_english INTEGER DEFAULT 0);",
};

// The created_at index serves the newest-first order of getAllTranscriptions. An index can only be
// made once its table and column exist, so createTables runs these last.
constexpr const char* indexStatements[] = {
    "CREATE INDEX IF NOT EXISTS idx_local_transcriptions_created_at ON local_transcriptions(created_at "
    "DESC);",
    "CREATE INDEX IF NOT EXISTS idx_local_transcriptions_is_favorite ON local_transcriptions(is_favorite);",
    "CREATE INDEX IF NOT EXISTS idx_local_transcriptions_source ON local_transcriptions(source);",
    "CREATE INDEX IF NOT EXISTS idx_local_models_is_downloaded ON local_whisper_models(is_downloaded);",
    "CREATE INDEX IF NOT EXISTS idx_local_models_is_default ON local_whisper_models(is_default);",
};

// Named columns rather than "SELECT *": the readers go by position, and a table that was altered by
// hand must not shift them.
#define TRANSCRIPTION_COLUMNS                                                                                \
    "id, text, audio_file_url, duration, language, model_used, created_at, updated_at, enhancement_prompt, " \
    "enhanced_text, application_context, website_context, tags, is_favorite, source"
// saveModel binds these columns from 1 and modelFromRow reads them from 0. For example,
// performance_data is the twelfth name, bound at 12 and read at 11. A new column belongs at the
// end, or the positions in both methods must move with it.
#define MODEL_COLUMNS                                                                                        \
    "id, name, file_name, size, download_url, coreml_url, is_downloaded, download_progress, local_path, "    \
    "language, model_type, performance_data, is_default, last_used"

// A JSON document holds an array or an object at its top, so any value that is not an array goes
// through toObject, which turns a bare string or number into {}. Callers should pass only arrays
// and objects.
QString compactJson(const QJsonValue& value) {
    return QString::fromUtf8(value.isArray()
                                 ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Reads the tags column, a JSON array of strings. Text that is not valid JSON, or not an array,
// gives an empty array and therefore no tags.
QStringList decodeTags(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QStringList tags;
    for (const QJsonValue& element : document.array()) {
        // One element of another type discards the whole list: ["a", 1] gives no tags, not just
        // "a".
        if (!element.isString())
            return {};
        tags << element.toString();
    }
    return tags;
}

// The counterpart of filePath for reading. NULL and an empty path both mean that there is no file,
// so callers never receive an empty URL.
std::optional<QUrl> fileUrl(const std::optional<QString>& path) {
    if (!path || path->isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

// Local files are stored as plain paths, the form from which fileUrl builds a URL again. Any other
// URL keeps its full text, and a missing one becomes NULL through bindOptionalText.
std::optional<QString> filePath(const std::optional<QUrl>& url) {
    if (!url)
        return std::nullopt;
    return url->isLocalFile() ? url->toLocalFile() : url->toString();
}

// Device identifiers travel through a signed column; only 0...INT32_MAX round-trips.
std::optional<std::uint32_t> deviceIdFromColumn(const SqliteStatement& row, int column) {
    if (row.isNull(column))
        return std::nullopt;
    const qint64 value = row.int64(column);
    // The value is checked while it is still 64 bits wide. Cast first, a stored -1 would wrap to
    // 4294967295 and look like a real device.
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::uint32_t(value);
}

// The caller passes its own name, so that the log entry shows the public method and not this
// helper.
void logModeOverride(const char* function, const QString& message) {
    OldLoggingService::shared().log(message, QStringLiteral("APP"), QString::fromLatin1(function));
}

constexpr const char* noConnectionForModeOverride = "ERROR: No database connection for mode override";

} // namespace

LocalTranscriptionDatabase& LocalTranscriptionDatabase::shared() {
    // Built on the first call, which therefore also runs the schema work of the constructor. C++
    // guarantees that threads arriving together wait for this one initialisation.
    static LocalTranscriptionDatabase database(DatabaseManager::shared());
    return database;
}

// The tables are set up before any other method can run. Without a connection executeStatement
// does nothing, and the object is still constructed, so the methods have to cope with a missing
// connection themselves.
LocalTranscriptionDatabase::LocalTranscriptionDatabase(DatabaseManager& manager) : manager_(manager) {
    createTables();
}

// Asked of the manager on each use and not kept here, so every statement runs on the connection
// the manager holds at that moment. The result may be null.
sqlite3* LocalTranscriptionDatabase::db() const {
    return manager_.db();
}

// For statements without parameters or results. The outcome is dropped on purpose of use: schema
// steps may fail without stopping the ones after them, and a real problem shows up later, when a
// method cannot prepare its own statement.
void LocalTranscriptionDatabase::executeStatement(const char* sql) {
    if (db())
        sqlite3_exec(db(), sql, nullptr, nullptr, nullptr);
}

// Every step can be repeated, because this runs at each construction on new and existing databases
// alike. The order counts: tables first, then the columns added to them, and the indexes at the
// end.
void LocalTranscriptionDatabase::createTables() {
    for (const char* sql : createStatements)
        executeStatement(sql);
    // OR IGNORE keeps a row that already exists for this model, so choices stored through
    // saveModelLanguageSettings survive the next start.
    executeStatement(
        "INSERT OR IGNORE INTO model_language_settings (model_id, input_language, translate_to_english)\n"
        "VALUES ('ggml-medium', 'en', 0);");
    // On a new database these columns came with CREATE TABLE and nothing happens. In an older
    // table SQLite gives existing rows the stated default, so their transcriptions start with sync
    // = 0 and are returned by getUnsyncedTranscriptions.
    addColumnIfMissing("local_transcriptions", "sync", "INTEGER DEFAULT 0");
    addColumnIfMissing("local_settings", "last_stats_sync", "TEXT");
    addColumnIfMissing("local_settings", "stats_enabled", "INTEGER DEFAULT 1");
    // These tables are removed with their contents at each construction. Their names must not be
    // reused in createStatements, since a table created above would be dropped again here.
    executeStatement("DROP TABLE IF EXISTS local_storage_config;");
    executeStatement("DROP TABLE IF EXISTS local_audio_settings;");
    executeStatement("DROP TABLE IF EXISTS app_settings;");
    for (const char* sql : indexStatements)
        executeStatement(sql);
}

bool LocalTranscriptionDatabase::columnExists(const QString& table, const QString& column) {
    // PRAGMA takes no parameters; the table names come from this file only.
    SqliteStatement info(db(), QString("PRAGMA table_info(%1);").arg(table).toUtf8().constData());
    // Answering false makes addColumnIfMissing try the ALTER. If the column does exist, SQLite
    // rejects the duplicate and the table stays as it was.
    if (!info.isPrepared())
        return false;
    while (info.step() == SQLITE_ROW) {
        // table_info returns one row per column of the table, with the column's name at position
        // 1. The comparison is case-sensitive, so callers must spell the name as the table does.
        // An unknown table has no rows and ends in false.
        if (info.text(1) == column)
            return true;
    }
    return false;
}

void LocalTranscriptionDatabase::addColumnIfMissing(const QString& table, const QString& column,
                                                    const QString& definition) {
    // SQLite has no IF NOT EXISTS for ADD COLUMN, hence the lookup first. All three texts become
    // part of the SQL unescaped, so they must be fixed texts from the code and never user input.
    if (!columnExists(table, column))
        executeStatement(
            QString("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definition).toUtf8().constData());
}

// MARK: History rows

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::saveTranscription(const LocalTranscription& record) {
    // REPLACE removes a row with the same id and inserts a new one. The sync column is not among
    // the named ones, so it falls back to 0: saving a record again after markTranscriptionsSynced
    // puts it back among the unsynced ones.
    SqliteStatement insert(db(), "INSERT OR REPLACE INTO local_transcriptions (" TRANSCRIPTION_COLUMNS ")\n"
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    if (!insert.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // Positions count from 1 in the order of TRANSCRIPTION_COLUMNS. The id must be written with
    // uuidText, because deleting and marking as synced compare this text exactly.
    insert.bindText(1, StoredValue::uuidText(record.id));
    insert.bindText(2, record.text);
    insert.bindOptionalText(3, filePath(record.audioFileURL));
    insert.bindReal(4, record.duration);
    insert.bindText(5, record.language);
    insert.bindText(6, record.modelUsed);
    insert.bindText(7, StoredValue::dateText(record.createdAt));
    insert.bindText(8, StoredValue::dateText(record.updatedAt));
    insert.bindOptionalText(9, record.enhancementPrompt);
    insert.bindOptionalText(10, record.enhancedText);
    insert.bindOptionalText(11, record.applicationContext);
    insert.bindOptionalText(12, record.websiteContext);
    // Tags travel as one JSON text, for example ["work","draft"], which decodeTags reads back. An
    // empty list is stored as [].
    insert.bindText(13, compactJson(QJsonArray::fromStringList(record.tags)));
    insert.bindBool(14, record.isFavorite);
    insert.bindText(15, toRawValue(record.source));
    if (insert.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

LocalTranscriptionDatabase::Result<QList<LocalTranscription>>
LocalTranscriptionDatabase::getAllTranscriptions() {
    // SQLite compares the stored texts here, not dates. Newest first therefore depends on dateText
    // writing texts whose alphabetical order is their order in time.
    return queryTranscriptions("SELECT " TRANSCRIPTION_COLUMNS
                               " FROM local_transcriptions ORDER BY created_at DESC;");
}

LocalTranscriptionDatabase::Result<QList<LocalTranscription>>
LocalTranscriptionDatabase::getUnsyncedTranscriptions() {
    // Rows leave this result through markTranscriptionsSynced and return when they are saved
    // again. No order is promised.
    return queryTranscriptions("SELECT " TRANSCRIPTION_COLUMNS " FROM local_transcriptions WHERE sync = 0;");
}

LocalTranscriptionDatabase::Result<QList<LocalTranscription>>
LocalTranscriptionDatabase::queryTranscriptions(const char* sql) {
    // The statement must select exactly TRANSCRIPTION_COLUMNS, in that order, because
    // transcriptionFromRow reads by position. It must have no parameters, as none are bound.
    SqliteStatement query(db(), sql);
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    QList<LocalTranscription> records;
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        // A row without a readable id or text is left out, and the rest of the history still
        // loads.
        auto record = transcriptionFromRow(query);
        if (!record)
            continue;
        // Neighbouring rows mostly repeat these; sharing one copy saves memory and makes copies of the
        // records cheaper.
        if (!records.isEmpty()) {
            // Only the last record kept is compared. With the languages en, en, de, en the second
            // shares the first one's copy, while the fourth keeps its own. The values are equal,
            // so nothing visible changes. The reference must not be used after the append below,
            // which may move the list's storage.
            const LocalTranscription& previous = records.constLast();
            if (record->language == previous.language)
                record->language = previous.language;
            if (record->modelUsed == previous.modelUsed)
                record->modelUsed = previous.modelUsed;
            if (record->tags == previous.tags)
                record->tags = previous.tags;
        }
        records.append(std::move(*record));
    }
    // A read that stops half-way (a corrupt page, an I/O error) must not pass for the whole history.
    if (result != SQLITE_DONE)
        return std::unexpected(DatabaseError::queryFailed);
    return records;
}

std::optional<LocalTranscription>
LocalTranscriptionDatabase::transcriptionFromRow(const SqliteStatement& row) {
    // Only the id and the text are indispensable. Each other column has a fallback or stays empty,
    // so one damaged value does not cost the user the record.
    const auto idText = row.text(0);
    const auto id = idText ? StoredValue::parseUuid(*idText) : std::nullopt;
    const auto text = row.text(1);
    if (!id || !text)
        return std::nullopt;
    // Taken once, so that a record whose two dates are both missing or unreadable gets the same
    // time for each.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto dateAt = [&](int column) {
        const auto stored = row.text(column);
        return stored ? StoredValue::parseDate(*stored).value_or(now) : now;
    };
    // Positions count from 0 here, one less than in saveTranscription: tags are bound at 13 and
    // read at 12. A favourite needs exactly 1, and any source other than "local" is read as
    // remote. The initialisers must stay in the order in which the struct declares its members.
    return LocalTranscription{
        .id = *id,
        .text = *text,
        .audioFileURL = fileUrl(row.text(2)),
        .duration = row.real(3),
        .language = row.textOr(4, "en"),
        .modelUsed = row.textOr(5, "unknown"),
        .createdAt = dateAt(6),
        .updatedAt = dateAt(7),
        .enhancementPrompt = row.text(8),
        .enhancedText = row.text(9),
        .applicationContext = row.text(10),
        .websiteContext = row.text(11),
        .tags = decodeTags(row.textOr(12, "[]")),
        .isFavorite = row.int64(13) == 1,
        .source =
            row.textOr(14, "remote") == u"local" ? TranscriptionSource::local : TranscriptionSource::remote,
    };
}

// Deleting an id that is not stored also ends in SQLITE_DONE and counts as success, so the call
// may be repeated.
LocalTranscriptionDatabase::Result<void> LocalTranscriptionDatabase::deleteTranscription(const QUuid& id) {
    SqliteStatement remove(db(), "DELETE FROM local_transcriptions WHERE id = ?;");
    if (!remove.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    remove.bindText(1, StoredValue::uuidText(id));
    if (remove.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::deleteFailed);
    return {};
}

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::markTranscriptionsSynced(const QList<QUuid>& ids) {
    if (ids.isEmpty())
        return {};
    // One statement for the whole list: it is atomic on its own, so no transaction on the shared
    // connection can swallow (or roll back) statements that other threads run meanwhile.
    SqliteStatement update(db(), "UPDATE local_transcriptions SET sync = 1 "
                                 "WHERE id IN (SELECT value FROM json_each(?));");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // json_each turns the one bound text into a row per id, so the statement needs a single
    // parameter however long the list is. Ids that have been deleted meanwhile match nothing and
    // cause no error.
    QJsonArray texts;
    for (const QUuid& id : ids)
        texts.append(StoredValue::uuidText(id));
    update.bindText(1, compactJson(texts));
    // A failed update is reported as insertFailed, the error the other writes in this class also
    // use.
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

// MARK: Model rows

LocalTranscriptionDatabase::Result<void> LocalTranscriptionDatabase::saveModel(const WhisperModel& model) {
    // Replaces the whole row of a model with the same id, so the caller must pass a complete model
    // and not just the changed fields. The members isMultilingual, supportedLanguages and
    // architecture have no column and are not stored.
    SqliteStatement insert(db(), "INSERT OR REPLACE INTO local_whisper_models (" MODEL_COLUMNS ")\n"
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    if (!insert.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    insert.bindText(1, StoredValue::uuidText(model.id));
    insert.bindText(2, model.name);
    insert.bindText(3, model.fileName);
    insert.bindInt(4, model.size);
    insert.bindText(5, model.downloadURL);
    insert.bindOptionalText(6, model.coreMLURL);
    insert.bindBool(7, model.isDownloaded);
    insert.bindReal(8, model.downloadProgress);
    insert.bindOptionalText(9, filePath(model.localPath));
    insert.bindText(10, model.language);
    insert.bindText(11, toRawValue(model.modelType));
    insert.bindText(12, compactJson(model.performance.toJson()));
    insert.bindBool(13, model.isDefault);
    // A model that was never used gets NULL, which modelFromRow reads back as no date.
    insert.bindOptionalText(14, model.lastUsed ? std::optional(StoredValue::dateText(*model.lastUsed))
                                               : std::nullopt);
    if (insert.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

LocalTranscriptionDatabase::Result<QList<WhisperModel>> LocalTranscriptionDatabase::getAllModels() {
    // The default collation compares bytes, so upper-case names come first: "Zeta" stands before
    // "alpha".
    SqliteStatement query(db(), "SELECT " MODEL_COLUMNS " FROM local_whisper_models ORDER BY name;");
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    QList<WhisperModel> models;
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        // A model whose id cannot be read is skipped without failing the whole list.
        if (auto model = modelFromRow(query))
            models.append(std::move(*model));
    }
    // As with the history, a loop that ended in anything but SQLITE_DONE gives an error and not a
    // shortened list.
    if (result != SQLITE_DONE)
        return std::unexpected(DatabaseError::queryFailed);
    return models;
}

// Only the id is required, since it identifies the model. The remaining columns fall back to
// neutral values when they are NULL.
std::optional<WhisperModel> LocalTranscriptionDatabase::modelFromRow(const SqliteStatement& row) {
    const auto idText = row.text(0);
    const auto id = idText ? StoredValue::parseUuid(*idText) : std::nullopt;
    if (!id)
        return std::nullopt;
    // Text that is not a JSON object becomes an empty object here. If fromJson then yields
    // nothing, the fixed figures below stand in for the performance data.
    const auto performance =
        ModelPerformance::fromJson(QJsonDocument::fromJson(row.textOr(11, "").toUtf8()).object());
    const auto lastUsed = row.text(13);
    // An unknown model type is read as base. The last three members do not come from the row: they
    // get these values whatever the saved model held.
    return WhisperModel{
        .id = *id,
        .name = row.textOr(1, ""),
        .fileName = row.textOr(2, ""),
        .size = row.int64(3),
        .downloadURL = row.textOr(4, ""),
        .coreMLURL = row.text(5),
        .isDownloaded = row.int64(6) == 1,
        .downloadProgress = row.real(7),
        .localPath = fileUrl(row.text(8)),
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

// MARK: Settings row

void LocalTranscriptionDatabase::ensureSettingsRow() {
    // All settings live in the row with id 1. An UPDATE that matches no row still ends in
    // SQLITE_DONE, so without this step a first save would report success and store nothing. An
    // existing row is left alone, and a new one takes the column defaults.
    executeStatement("INSERT OR IGNORE INTO local_settings (id) VALUES (1);");
}

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::saveModelSelection(const char* sql, const QString& modelId,
                                               const QString& modelType,
                                               const std::optional<QByteArray>& modelData) {
    // The statement must take the id, the type and the data as its three parameters, in that
    // order, and update row 1. The current, previous local and previous cloud choices all come
    // through here.
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    ensureSettingsRow();
    SqliteStatement update(db(), sql);
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::insertFailed);
    update.bindText(1, modelId);
    update.bindText(2, modelType);
    // The column holds text, so the bytes have to be valid UTF-8. If they are not, none of the
    // partly decoded text is stored. Absent data becomes NULL, which readModelSelection returns as
    // no data.
    if (modelData) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The assignment to QString is what runs the decoder, so hasError means something only
        // after this line.
        const QString text = decoder.decode(*modelData);
        update.bindText(3, decoder.hasError() ? QString("") : text);
    } else {
        update.bindNull(3);
    }
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

LocalTranscriptionDatabase::Result<std::optional<ModelSelection>>
LocalTranscriptionDatabase::readModelSelection(const char* sql) {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    SqliteStatement query(db(), sql);
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::queryFailed);
    // No row, or a row without a model id or type, means that nothing has been chosen yet and is a
    // success with an empty value. A new settings row looks like this until the first selection is
    // saved. The checks also protect the two dereferences below.
    if (query.step() != SQLITE_ROW || query.isNull(0) || query.isNull(1))
        return std::optional<ModelSelection>();
    return ModelSelection{
        .modelId = *query.text(0),
        .modelType = *query.text(1),
        .modelData = query.isNull(2) ? std::nullopt : std::optional(query.textOr(2, "").toUtf8()),
    };
}

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::saveSelectedModel(const QString& modelId, const QString& modelType,
                                              const std::optional<QByteArray>& modelData) {
    return saveModelSelection("UPDATE local_settings SET selected_model_id = ?, selected_model_type = ?, "
                              "selected_model_data = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1;",
                              modelId, modelType, modelData);
}

LocalTranscriptionDatabase::Result<std::optional<ModelSelection>>
LocalTranscriptionDatabase::getSelectedModel() {
    return readModelSelection("SELECT selected_model_id, selected_model_type, selected_model_data FROM "
                              "local_settings WHERE id = 1;");
}

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::savePreviousModel(const QString& key, const QString& modelId,
                                              const QString& modelType,
                                              const std::optional<QByteArray>& modelData) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    // Column names cannot be bound as parameters, so each key has a complete statement of its own.
    // A new key needs a branch here and in getPreviousModel.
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
    // An unknown key is an error when saving, because the choice would otherwise be lost
    // unnoticed. getPreviousModel answers the same key with no selection.
    return std::unexpected(DatabaseError::insertFailed);
}

LocalTranscriptionDatabase::Result<std::optional<ModelSelection>>
LocalTranscriptionDatabase::getPreviousModel(const QString& key) {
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

LocalTranscriptionDatabase::Result<AudioSettings> LocalTranscriptionDatabase::getAudioSettings() {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    // COALESCE replaces NULL in an existing row. The device has no default, since NULL there means
    // that none is selected.
    SqliteStatement query(db(), "SELECT COALESCE(input_mode, 'systemDefault'), selected_device_id, "
                                "COALESCE(sample_rate, 16000), COALESCE(enable_vad, 1), "
                                "COALESCE(vad_sensitivity, 0.5), COALESCE(noise_suppression_enabled, 0), "
                                "COALESCE(noise_suppression_strength, 'medium'), COALESCE(input_gain, 0.0), "
                                "COALESCE(use_mono, 1) FROM local_settings WHERE id = 1;");
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // Before the first save of any setting there is no row, and the struct's own defaults apply.
    if (query.step() != SQLITE_ROW)
        return AudioSettings{};
    // The sensitivity is a fraction in the table and a percentage in the program: a stored 0.5
    // becomes 50. The positions follow the SELECT and the members follow the struct, which is why
    // sampleRate reads column 2 after strength has read column 6.
    return AudioSettings{
        .inputMode = query.textOr(0, "systemDefault"),
        .selectedDeviceID = deviceIdFromColumn(query, 1),
        .vadEnabled = query.int64(3) != 0,
        .vadSensitivity = query.real(4) * 100.0,
        .noiseSuppressionEnabled = query.int64(5) != 0,
        .noiseSuppressionStrength = query.textOr(6, "medium"),
        .sampleRate = int(query.real(2)),
        .inputGain = query.real(7),
        .useMono = query.int64(8) != 0,
    };
}

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::saveAudioSettings(const AudioSettings& settings) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    ensureSettingsRow();
    SqliteStatement update(db(),
                           "UPDATE local_settings SET input_mode = ?, selected_device_id = ?, "
                           "sample_rate = ?, channels = ?, format = ?, enable_vad = ?, vad_sensitivity = ?, "
                           "noise_suppression_enabled = ?, noise_suppression_strength = ?, input_gain = ?, "
                           "use_mono = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1;");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    update.bindText(1, settings.inputMode);
    // The same limit as in deviceIdFromColumn. A larger identifier such as 3000000000 could not be
    // read back, so it is stored as NULL, meaning no selected device.
    if (settings.selectedDeviceID &&
        *settings.selectedDeviceID <= std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        update.bindInt(2, *settings.selectedDeviceID);
    else
        update.bindNull(2);
    update.bindReal(3, settings.sampleRate);
    // The channel count is derived from useMono, 1 or 2, and the format is fixed. getAudioSettings
    // reads use_mono and neither of these two columns, so they must be kept in step here.
    update.bindInt(4, settings.useMono ? 1 : 2);
    update.bindText(5, "wav");
    update.bindBool(6, settings.vadEnabled);
    // Back from percentage to fraction, the reverse of getAudioSettings: 50 is stored as 0.5.
    update.bindReal(7, settings.vadSensitivity / 100.0);
    update.bindBool(8, settings.noiseSuppressionEnabled);
    update.bindText(9, settings.noiseSuppressionStrength);
    update.bindReal(10, settings.inputGain);
    update.bindBool(11, settings.useMono);
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

LocalTranscriptionDatabase::Result<LanguageSettings> LocalTranscriptionDatabase::getLanguageSettings() {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    SqliteStatement query(db(), "SELECT COALESCE(language, 'auto'), COALESCE(translate_to_english, 0) "
                                "FROM local_settings WHERE id = 1;");
    // Two fallbacks are at work: without a settings row the language is "en", while a row whose
    // language is NULL gives "auto". A row made by ensureSettingsRow also starts with "auto", from
    // the column default.
    if (!query.isPrepared() || query.step() != SQLITE_ROW)
        return LanguageSettings{.language = "en", .translateToEnglish = false};
    return LanguageSettings{.language = query.textOr(0, "auto"), .translateToEnglish = query.int64(1) != 0};
}

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::saveLanguageSettings(const QString& language, bool translateToEnglish) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    ensureSettingsRow();
    // Names only its own columns, so the audio, model and storage settings in the same row keep
    // their values.
    SqliteStatement update(db(), "UPDATE local_settings SET language = ?, translate_to_english = ?, "
                                 "updated_at = CURRENT_TIMESTAMP WHERE id = 1;");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    update.bindText(1, language);
    update.bindBool(2, translateToEnglish);
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

LocalTranscriptionDatabase::Result<std::optional<LanguageSettings>>
LocalTranscriptionDatabase::getModelLanguageSettings(const QString& modelId) {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    // Settings for a single model, separate from the general ones in local_settings. An empty
    // result tells the caller that this model has none of its own.
    SqliteStatement query(db(), "SELECT COALESCE(input_language, 'auto'), COALESCE(translate_to_english, 0) "
                                "FROM model_language_settings WHERE model_id = ?;");
    if (!query.isPrepared())
        return std::optional<LanguageSettings>();
    query.bindText(1, modelId);
    if (query.step() != SQLITE_ROW)
        return std::optional<LanguageSettings>();
    return LanguageSettings{.language = query.textOr(0, "auto"), .translateToEnglish = query.int64(1) != 0};
}

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::saveModelLanguageSettings(const QString& modelId, const QString& inputLanguage,
                                                      bool translateToEnglish) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    // model_id is the primary key, so a second save for the same model replaces the first. This
    // table has a row per model and does not need ensureSettingsRow.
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

// No row, an empty column and an unreadable date all give no value, so the caller cannot tell them
// apart and gets no error.
std::optional<QDateTime> LocalTranscriptionDatabase::getLastStatsSync() {
    SqliteStatement query(db(), "SELECT last_stats_sync FROM local_settings WHERE id = 1;");
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    const auto text = query.text(0);
    return text ? StoredValue::parseDate(*text) : std::nullopt;
}

void LocalTranscriptionDatabase::setLastStatsSync(const QDateTime& time) {
    // The row is made first: without it the time of the last report would silently not be kept.
    ensureSettingsRow();
    SqliteStatement update(db(),
                           "UPDATE local_settings SET last_stats_sync = ?, updated_at = CURRENT_TIMESTAMP "
                           "WHERE id = 1;");
    if (!update.isPrepared())
        return;
    update.bindText(1, StoredValue::dateText(time));
    // The method returns nothing, so the warning is the only sign that the time was not stored.
    if (update.step() != SQLITE_DONE)
        qWarning().noquote()
            << "[LocalTranscriptionDatabase] Could not store the time of the last usage report";
}

// MARK: Mode override

bool LocalTranscriptionDatabase::clearSelectedModeOverride() {
    constexpr const char* function = "clearSelectedModeOverride()";
    if (!db()) {
        logModeOverride(function, noConnectionForModeOverride);
        return false;
    }
    // Without a WHERE the whole table is emptied, whatever ids its rows have. An empty table is a
    // success too, which lets saveSelectedModeOverride call this every time.
    SqliteStatement remove(db(), "DELETE FROM selected_mode_override");
    if (!remove.isPrepared()) {
        logModeOverride(function, "ERROR: Failed to prepare mode override delete statement");
        return false;
    }
    if (remove.step() != SQLITE_DONE)
        return false;
    logModeOverride(function, "Mode override cleared");
    return true;
}

// Passing no mode is the same as clearing the override. Otherwise the old row is deleted and a new
// one inserted, which keeps the table at one row at most.
bool LocalTranscriptionDatabase::saveSelectedModeOverride(const std::optional<QUuid>& modeId) {
    constexpr const char* function = "saveSelectedModeOverride(modeId:)";
    if (!db()) {
        logModeOverride(function, noConnectionForModeOverride);
        return false;
    }
    // The clearing must come first and must succeed, or a second row could be added and the LIMIT
    // 1 in getSelectedModeOverride might pick the old one. It is a statement of its own: if the
    // insert below fails, the earlier override is already gone.
    if (!clearSelectedModeOverride())
        return false;
    if (!modeId)
        return true;
    // The id is left out, so SQLite assigns one for the INTEGER PRIMARY KEY.
    SqliteStatement insert(db(), "INSERT INTO selected_mode_override (mode_id, created_at, updated_at)\n"
                                 "VALUES (?, ?, ?)");
    if (!insert.isPrepared()) {
        logModeOverride(function, "ERROR: Failed to prepare mode override insert statement");
        return false;
    }
    const QString idText = StoredValue::uuidText(*modeId);
    const QString now = StoredValue::dateText(QDateTime::currentDateTimeUtc());
    insert.bindText(1, idText);
    insert.bindText(2, now);
    insert.bindText(3, now);
    if (insert.step() != SQLITE_DONE)
        return false;
    logModeOverride(function, "Mode override saved: " + idText);
    return true;
}

std::optional<QUuid> LocalTranscriptionDatabase::getSelectedModeOverride() {
    constexpr const char* function = "getSelectedModeOverride()";
    if (!db()) {
        logModeOverride(function, noConnectionForModeOverride);
        return std::nullopt;
    }
    // saveSelectedModeOverride keeps at most one row, so no order is needed. No row means that no
    // override is set.
    SqliteStatement query(db(), "SELECT mode_id FROM selected_mode_override LIMIT 1");
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    const QString stored = query.textOr(0, "");
    logModeOverride(function, "Mode override loaded: " + stored);
    // Stored text that parseUuid rejects counts as no override, though the line above has logged
    // it as loaded.
    return StoredValue::parseUuid(stored);
}

// MARK: Storage configuration

LocalTranscriptionDatabase::Result<std::optional<LocalStorageConfiguration>>
LocalTranscriptionDatabase::getStorageConfiguration() {
    // Reads the same settings row as the audio and language settings. That row may have been
    // created by one of their saves, with the folders still NULL, hence the check on the first two
    // columns below.
    SqliteStatement query(db(), "SELECT recordings_directory, models_directory, "
                                "COALESCE(max_recording_age, 2592000), COALESCE(auto_cleanup, 1), "
                                "COALESCE(save_audio_files, 1) FROM local_settings WHERE id = 1;");
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // The folders are written by every save, so a row without them holds no configuration yet.
    if (query.step() != SQLITE_ROW || query.isNull(0) || query.isNull(1))
        return std::optional<LocalStorageConfiguration>();
    return LocalStorageConfiguration{
        .recordingsDirectory = QUrl::fromLocalFile(*query.text(0)),
        .modelsDirectory = QUrl::fromLocalFile(*query.text(1)),
        .maxRecordingAge = query.real(2),
        .autoCleanup = query.int64(3) != 0,
        .saveAudioFiles = query.int64(4) != 0,
    };
}

LocalTranscriptionDatabase::Result<void>
LocalTranscriptionDatabase::saveStorageConfiguration(const LocalStorageConfiguration& configuration) {
    if (!db())
        return std::unexpected(DatabaseError::prepareFailed);
    ensureSettingsRow();
    // Both folders are written along with the other choices, because getStorageConfiguration takes
    // a row without them as not configured.
    SqliteStatement update(db(), "UPDATE local_settings SET recordings_directory = ?, models_directory = ?, "
                                 "max_recording_age = ?, auto_cleanup = ?, save_audio_files = ?, "
                                 "updated_at = CURRENT_TIMESTAMP WHERE id = 1;");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // Stored as plain paths and not as URL text, since reading passes them to QUrl::fromLocalFile.
    update.bindText(1, configuration.recordingsDirectory.toLocalFile());
    update.bindText(2, configuration.modelsDirectory.toLocalFile());
    update.bindReal(3, configuration.maxRecordingAge);
    update.bindBool(4, configuration.autoCleanup);
    update.bindBool(5, configuration.saveAudioFiles);
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}
