/*
 * Brings a SQLite database up to the current schema by running an ordered list of steps and
 * recording progress in the file's own user_version number. A step's position in the list is its
 * version, so a file at version N has steps 1 to N behind it and needs those from index N on.
 * applySchemaSteps reads that number, then runs each pending step together with the write of its
 * new number. Steps are plain SQL lists built by sqlStep, or functions where a column has to be
 * looked up first. Errors travel upwards as text in SqlResult, and the first one ends the run.
 */
#include "storage/SchemaSteps.h"

#include "storage/SqliteStatement.h"

#include <QtDebug>

#include <utility>

#include <sqlite3.h>

namespace {

// sqlite3_errmsg describes the latest failed call on the connection, so this has to be called
// before anything else uses that connection. The text belongs to SQLite and may change with the
// next call; fromUtf8 takes a copy.
QString lastError(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("the database is not open");
}

// The history step already creates this column in a new table, so there the lookup finds it and
// nothing happens. It matters for a table that existed before: CREATE TABLE IF NOT EXISTS leaves
// such a table exactly as it was, without adding columns.
SqlResult addTranscriptionSync(sqlite3* db) {
    return addColumnIfMissing(db, "local_transcriptions", "sync", "INTEGER DEFAULT 0");
}

// Both columns are also part of the settings row step, so on a new database neither ALTER TABLE
// runs. local_settings must exist by now, which its earlier place in the list ensures.
SqlResult addUsageReportColumns(sqlite3* db) {
    if (auto added = addColumnIfMissing(db, "local_settings", "last_stats_sync", "TEXT"); !added)
        return added;
    // Rows that are already there read the default of an added column, so an existing settings row
    // reports 1 here without an UPDATE.
    return addColumnIfMissing(db, "local_settings", "stats_enabled", "INTEGER DEFAULT 1");
}

// Earlier versions made the modes table without the spoken trigger, which was then lost at every start.
SqlResult addModes(sqlite3* db) {
    if (auto made =
            executeSql(db, "CREATE TABLE IF NOT EXISTS modes (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                           "prompt TEXT NOT NULL, apps TEXT NOT NULL, websites TEXT NOT NULL, "
                           "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                           "is_default INTEGER NOT NULL DEFAULT 0, "
                           "sort_order INTEGER NOT NULL DEFAULT 0);");
        !made)
        return made;
    // The CREATE above leaves voice_trigger out, so a new table gets it here as well, as its last
    // column. Existing rows read NULL.
    return addColumnIfMissing(db, "modes", "voice_trigger", "TEXT");
}

// Task lists of earlier versions lack the columns of generated lists.
SqlResult addTasks(sqlite3* db) {
    if (auto made = executeSql(db, "CREATE TABLE IF NOT EXISTS task_lists (id TEXT PRIMARY KEY, "
                                   "name TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                                   "original_prompt TEXT, specification TEXT);");
        !made)
        return made;
    // A table just made above already has both columns; these two lookups change one that was
    // there before.
    if (auto added = addColumnIfMissing(db, "task_lists", "original_prompt", "TEXT"); !added)
        return added;
    if (auto added = addColumnIfMissing(db, "task_lists", "specification", "TEXT"); !added)
        return added;
    // Comes after task_lists, which it refers to. SQLite acts on ON DELETE CASCADE only while
    // foreign key enforcement is switched on for the connection; otherwise deleting a list leaves
    // its tasks behind.
    return executeSql(db, "CREATE TABLE IF NOT EXISTS tasks (id TEXT PRIMARY KEY, list_id TEXT NOT NULL, "
                          "title TEXT NOT NULL, description TEXT, status TEXT NOT NULL, "
                          "is_bookmarked INTEGER NOT NULL DEFAULT 0, sort_order INTEGER NOT NULL DEFAULT 0, "
                          "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                          "FOREIGN KEY (list_id) REFERENCES task_lists(id) ON DELETE CASCADE);");
}

// The statistics' lifetime counters (row 1) and one row per local day. Files of earlier versions may hold
// activity_stats without its later columns.
SqlResult addActivityStatistics(sqlite3* db) {
    // The index statement needs daily_activity to exist, so the order of this list matters.
    // UNIQUE(date) limits the second table to one row per date text: a plain second INSERT for the
    // same day fails.
    for (const char* statement :
         {"CREATE TABLE IF NOT EXISTS activity_stats (id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "word_count INTEGER, recording_time_seconds INTEGER, times_saved INTEGER, transcriptions_count "
          "INTEGER, "
          "perplexity_used INTEGER, perplexity_limit INTEGER, prompts_total INTEGER, prompts_used INTEGER, "
          "parse_text_fixes INTEGER, assistant_edits INTEGER, assistant_calls INTEGER, current_plan TEXT, "
          "tasks_created INTEGER, tasks_completed INTEGER, accuracy REAL, last_recording_date TEXT, "
          "active_project TEXT, usage_history TEXT, updated_at TEXT, ai_credits_used INTEGER DEFAULT 0);",
          "CREATE TABLE IF NOT EXISTS daily_activity (id INTEGER PRIMARY KEY AUTOINCREMENT, "
          "date TEXT NOT NULL, word_count INTEGER DEFAULT 0, time_saved_seconds INTEGER DEFAULT 0, "
          "transcriptions_count INTEGER DEFAULT 0, recording_time_seconds INTEGER DEFAULT 0, "
          "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, UNIQUE(date));",
          "CREATE INDEX IF NOT EXISTS idx_daily_activity_date ON daily_activity(date DESC);"}) {
        if (auto done = executeSql(db, statement); !done)
            return done;
    }
    // ai_credits_used is in the CREATE above too and is added only to older tables. The other
    // three are not in it, so a new table also receives them from this loop.
    for (const auto& [column, definition] : {std::pair{"ai_credits_used", "INTEGER DEFAULT 0"},
                                             std::pair{"time_saved_total_seconds", "INTEGER DEFAULT 0"},
                                             std::pair{"time_saved_breakdown", "TEXT DEFAULT '{}'"},
                                             std::pair{"notes_used", "INTEGER DEFAULT 0"}}) {
        if (auto added = addColumnIfMissing(db, "activity_stats", column, definition); !added)
            return added;
    }
    return {};
}

// Databases written before the schema carried a version number report version 0 although their tables
// exist, possibly without the later columns. Every step up to and including the indexes therefore has to
// be harmless on such a file: IF NOT EXISTS, OR IGNORE, and columns added only when missing.
const std::vector<SchemaStep>& steps() {
    // Append new steps at the end and never insert, reorder or remove one, since files record just
    // a count. With 18 steps, a file at 18 would meet a step inserted at position 10 as a list of
    // 19: it would run index 18, the old last step again, and never the new one. Order also
    // carries dependencies: the added columns and the indexes need their tables made by earlier
    // steps.
    static const std::vector<SchemaStep> list = {
        sqlStep("files", {"CREATE TABLE IF NOT EXISTS files ("
                          "id TEXT PRIMARY KEY, name TEXT, path TEXT, type TEXT, isIncluded INTEGER, "
                          "createdAt TEXT, updatedAt TEXT);"}),
        sqlStep("tool settings", {"CREATE TABLE IF NOT EXISTS tool_settings ("
                                  "id TEXT PRIMARY KEY, tool_id TEXT UNIQUE, voice_key TEXT, "
                                  "is_enabled INTEGER DEFAULT 0, include_sources INTEGER DEFAULT 0, "
                                  "created_at TEXT, updated_at TEXT);"}),
        sqlStep("history",
                {"CREATE TABLE IF NOT EXISTS local_transcriptions ("
                 "id TEXT PRIMARY KEY, text TEXT NOT NULL, audio_file_url TEXT, duration REAL DEFAULT 0, "
                 "language TEXT DEFAULT 'en', model_used TEXT NOT NULL, created_at TEXT NOT NULL, "
                 "updated_at TEXT NOT NULL, enhancement_prompt TEXT, enhanced_text TEXT, "
                 "application_context TEXT, website_context TEXT, tags TEXT DEFAULT '[]', "
                 "is_favorite INTEGER DEFAULT 0, source TEXT DEFAULT 'remote', sync INTEGER DEFAULT 0);"}),
        sqlStep("model catalogue",
                {"CREATE TABLE IF NOT EXISTS local_whisper_models ("
                 "id TEXT PRIMARY KEY, name TEXT NOT NULL, file_name TEXT NOT NULL, size INTEGER NOT NULL, "
                 "download_url TEXT NOT NULL, coreml_url TEXT, is_downloaded INTEGER DEFAULT 0, "
                 "download_progress REAL DEFAULT 0, local_path TEXT, language TEXT DEFAULT 'multilingual', "
                 "model_type TEXT NOT NULL, performance_data TEXT NOT NULL, is_default INTEGER DEFAULT 0, "
                 "last_used TEXT);"}),
        sqlStep("settings row",
                {"CREATE TABLE IF NOT EXISTS local_settings ("
                 "id INTEGER PRIMARY KEY AUTOINCREMENT, selected_model_id TEXT, selected_model_type TEXT, "
                 "selected_model_data TEXT, recordings_directory TEXT, models_directory TEXT, "
                 "max_recording_age REAL DEFAULT 2592000, auto_cleanup INTEGER DEFAULT 1, "
                 "save_audio_files INTEGER DEFAULT 1, previous_local_model_id TEXT, "
                 "previous_local_model_type TEXT, previous_local_model_data TEXT, "
                 "previous_cloud_model_id TEXT, previous_cloud_model_type TEXT, "
                 "previous_cloud_model_data TEXT, input_mode TEXT DEFAULT 'systemDefault', "
                 "selected_device_id INTEGER, input_device TEXT, sample_rate REAL DEFAULT 16000, "
                 "channels INTEGER DEFAULT 1, format TEXT DEFAULT 'wav', enable_vad INTEGER DEFAULT 1, "
                 "vad_sensitivity REAL DEFAULT 0.5, silence_threshold REAL DEFAULT 0.1, "
                 "silence_duration REAL DEFAULT 2.0, noise_suppression_enabled INTEGER DEFAULT 0, "
                 "noise_suppression_strength TEXT DEFAULT 'medium', input_gain REAL DEFAULT 0.0, "
                 "use_mono INTEGER DEFAULT 1, language TEXT DEFAULT 'auto', "
                 "translate_to_english INTEGER DEFAULT 0, last_stats_sync TEXT, "
                 "stats_enabled INTEGER DEFAULT 1, updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP);"}),
        sqlStep("mode override", {"CREATE TABLE IF NOT EXISTS selected_mode_override ("
                                  "id INTEGER PRIMARY KEY, mode_id TEXT, created_at TEXT NOT NULL, "
                                  "updated_at TEXT NOT NULL);"}),
        sqlStep("model language settings",
                {"CREATE TABLE IF NOT EXISTS model_language_settings ("
                 "model_id TEXT PRIMARY KEY, input_language TEXT DEFAULT 'auto', "
                 "translate_to_english INTEGER DEFAULT 0);",
                 "INSERT OR IGNORE INTO model_language_settings (model_id, input_language, "
                 "translate_to_english)\nVALUES ('ggml-medium', 'en', 0);"}),
        {"history sync column", addTranscriptionSync},
        {"usage report columns", addUsageReportColumns},
        sqlStep("drop tables of earlier versions",
                {"DROP TABLE IF EXISTS local_storage_config;", "DROP TABLE IF EXISTS local_audio_settings;",
                 "DROP TABLE IF EXISTS app_settings;"}),
        sqlStep(
            "history indexes",
            {"CREATE INDEX IF NOT EXISTS idx_local_transcriptions_created_at ON "
             "local_transcriptions(created_at DESC);",
             "CREATE INDEX IF NOT EXISTS idx_local_transcriptions_is_favorite ON "
             "local_transcriptions(is_favorite);",
             "CREATE INDEX IF NOT EXISTS idx_local_transcriptions_source ON local_transcriptions(source);"}),
        sqlStep(
            "model catalogue indexes",
            {"CREATE INDEX IF NOT EXISTS idx_local_models_is_downloaded ON "
             "local_whisper_models(is_downloaded);",
             "CREATE INDEX IF NOT EXISTS idx_local_models_is_default ON local_whisper_models(is_default);"}),
        sqlStep("tags", {"CREATE TABLE IF NOT EXISTS tags (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                         "icon TEXT NOT NULL, color TEXT NOT NULL, created_at REAL NOT NULL, "
                         "updated_at REAL NOT NULL);",
                         "CREATE TABLE IF NOT EXISTS note_tags (note_id TEXT NOT NULL, tag_id TEXT NOT NULL, "
                         "PRIMARY KEY (note_id, tag_id));",
                         "CREATE TABLE IF NOT EXISTS task_tags (task_id TEXT NOT NULL, tag_id TEXT NOT NULL, "
                         "PRIMARY KEY (task_id, tag_id));"}),
        {"modes", addModes},
        sqlStep("notes", {"CREATE TABLE IF NOT EXISTS note_lists (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
                          "created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL);",
                          "CREATE TABLE IF NOT EXISTS notes (id TEXT PRIMARY KEY, list_id TEXT NOT NULL, "
                          "voice_key TEXT NOT NULL DEFAULT '', description TEXT NOT NULL DEFAULT '', "
                          "note_text TEXT NOT NULL, category TEXT NOT NULL DEFAULT 'General', "
                          "is_bookmarked INTEGER NOT NULL DEFAULT 0, created_at DATETIME NOT NULL, "
                          "updated_at DATETIME NOT NULL, sort_order INTEGER NOT NULL DEFAULT 0, "
                          "uses INTEGER NOT NULL DEFAULT 0, "
                          "FOREIGN KEY (list_id) REFERENCES note_lists(id) ON DELETE CASCADE);"}),
        {"tasks", addTasks},
        {"activity statistics", addActivityStatistics},
        // Made on first use by earlier versions, so a file may already have it.
        sqlStep("file settings", {"CREATE TABLE IF NOT EXISTS file_settings "
                                  "(key TEXT PRIMARY KEY, value TEXT, updatedAt TEXT);"}),
        // Steps of later subsystems go here, each one line: sqlStep("name", {...}) or {"name", function}.
    };
    // The static list is built once, on the first call, and lives until the program ends, so spans
    // over it stay valid.
    return list;
}

// SQLite keeps user_version in the database header as a signed 32-bit number, 0 in a new file, so
// the narrowing to int loses nothing. On failure *version is left as the caller set it.
SqlResult readVersion(sqlite3* db, int* version) {
    SqliteStatement query(db, "PRAGMA user_version;");
    if (!query.isPrepared() || query.step() != SQLITE_ROW)
        return std::unexpected(lastError(db));
    *version = int(query.int64(0));
    return {};
}

} // namespace

SchemaStep sqlStep(const QString& name, std::initializer_list<const char*> statements) {
    // The array behind an initializer_list is gone once the call returns, hence the copy into a
    // vector. That copies the pointers and not the characters, so the statements must be string
    // literals or otherwise outlive the step.
    return {name, [sql = std::vector<const char*>(statements)](sqlite3* db) -> SqlResult {
                for (const char* statement : sql) {
                    if (auto done = executeSql(db, statement); !done)
                        return done;
                }
                return {};
            }};
}

std::span<const SchemaStep> schemaSteps() {
    return steps();
}

// Runs the steps of the span it is given, which need not be schemaSteps(); the parameter hides the
// function of the same name above. An unversioned file starts from 0 and goes through every step.
SqlResult applySchemaSteps(DatabaseManager& database, std::span<const SchemaStep> steps) {
    sqlite3* db = database.db();
    int version = 0;
    if (auto read = readVersion(db, &version); !read)
        return read;
    // A newer file counts as success, so the caller goes on with the schema as it stands. Its
    // number is not lowered either, which would make the newer program repeat steps.
    if (version > int(steps.size())) {
        qWarning().noquote() << "[DatabaseManager] The database is of a newer version" << version
                             << "than this program knows; its schema is left as it is";
        return {};
    }
    // The usual case at start: no transaction is opened when nothing is pending.
    if (version == int(steps.size()))
        return {};
    // The pending steps commit together: a new database is written to disk once, not once per step.
    return database.transaction([&]() -> SqlResult {
        // Index and version differ by one. From version 16 with 18 steps, indexes 16 and 17 run,
        // and write user_version 17 and then 18.
        for (int index = version; index < int(steps.size()); ++index) {
            const SchemaStep& step = steps[std::size_t(index)];
            // The step and its number share one inner transaction, because user_version is
            // transactional like table data. Written apart, a failure between them could leave a
            // changed schema under the old number, or the reverse.
            auto applied = database.transaction([&]() -> SqlResult {
                if (auto done = step.apply(db); !done)
                    return done;
                // PRAGMA takes no parameters; the number is our own.
                return executeSql(db,
                                  QString("PRAGMA user_version = %1;").arg(index + 1).toUtf8().constData());
            });
            // Stops at the first failure, since later steps may build on this one. The message
            // reads like "schema step 17 (activity statistics): ...". Name and error go through
            // one arg call, so a percent sign followed by a digit in the name is not taken for a
            // placeholder.
            if (!applied)
                return std::unexpected(
                    QString("schema step %1 (%2): %3").arg(index + 1).arg(step.name, applied.error()));
        }
        return {};
    });
}

// sqlite3_exec runs several statements separated by semicolons and stops at the first that fails.
// Rows are discarded, as no callback is given.
SqlResult executeSql(sqlite3* db, const char* sql) {
    if (!db)
        return std::unexpected(lastError(db));
    char* message = nullptr;
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (result == SQLITE_OK)
        return {};
    // SQLite may fail without supplying a message, for instance when memory runs out; the general
    // text for the result code is used then.
    const QString error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(result));
    // The message was allocated by SQLite and has to go back through sqlite3_free, after the copy
    // above. Freeing null does nothing.
    sqlite3_free(message);
    return std::unexpected(error);
}

// SQLite has no IF NOT EXISTS for ADD COLUMN, and adding a column twice is an error, so the
// table's columns are read first. The definition must suit ALTER TABLE: no PRIMARY KEY or UNIQUE,
// and NOT NULL only with a default that is not null.
SqlResult addColumnIfMissing(sqlite3* db, const QString& table, const QString& column,
                             const QString& definition) {
    // PRAGMA takes no parameters; the table names come from the step list only.
    SqliteStatement info(db, QString("PRAGMA table_info(%1);").arg(table).toUtf8().constData());
    if (!info.isPrepared())
        return std::unexpected(lastError(db));
    int result = SQLITE_ROW;
    while ((result = info.step()) == SQLITE_ROW) {
        // Field 1 of a table_info row is the column name; field 0 is its position. The comparison
        // is exact, so give the name in the letter case used when the table was made.
        if (info.text(1) == column)
            return {};
    }
    // Tells a finished listing from one broken off by an error, which would otherwise pass for a
    // missing column. A table that does not exist lists no rows and ends normally; the ALTER TABLE
    // below then reports it.
    if (result != SQLITE_DONE)
        return std::unexpected(lastError(db));
    return executeSql(
        db, QString("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definition).toUtf8().constData());
}

// Needs the local_settings table. The new row takes the column defaults, such as 'auto' for
// language; if row 1 is there, the primary key conflict is ignored and its values stay, so
// repeated calls are harmless.
SqlResult ensureSettingsRow(sqlite3* db) {
    return executeSql(db, "INSERT OR IGNORE INTO local_settings (id) VALUES (1);");
}
