/*
 * Checks the stores for history, models and settings against the rows they keep in SQLite. Values
 * are saved through a store and read back as objects or plain SQL, or odd rows are written with
 * plain SQL to see what the store makes of them. In the fixture, stores and SQL use the same
 * database, so a trigger or a dropped table set up by a test meets the store's next call. The
 * migration test stands apart: it has to build its old file before anything opens the database.
 */
#include "history/HistoryStore.h"
#include "models/ModelCatalogueStore.h"
#include "settings/SettingsRowStore.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "support/TestServices.h"

#include "support/SqlProbe.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// In UTC and without milliseconds, because a fraction of a second would be lost in the table and
// the record would not come back equal.
const QDateTime t0(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC);

// Fills nearly every field, so that a column lost or swapped on the way shows up in a comparison.
// updatedAt is a minute later than createdAt to tell the two apart, and websiteContext stays empty
// to send a missing value through as well.
LocalTranscription record(const QString& text, const QDateTime& createdAt = t0) {
    return {.id = QUuid::createUuid(),
            .text = text,
            .audioFileURL = QUrl::fromLocalFile("/home/someone/.corvellan/recordings/X/audio.wav"),
            .duration = 3.5,
            .language = "de",
            .modelUsed = "Small Q5",
            .createdAt = createdAt,
            .updatedAt = createdAt.addSecs(60),
            .enhancementPrompt = "Make it formal",
            .enhancedText = "Formal text",
            .applicationContext = "Text Editor",
            .websiteContext = std::nullopt,
            .tags = {"work", "draft"},
            .isFavorite = true,
            .source = TranscriptionSource::local};
}

// The type and the performance figures differ from what the reader falls back to, base and 1.0,
// 0.9, 0, true, so a value that was not really stored cannot pass as equal.
WhisperModel model(const QString& name) {
    return {.id = QUuid::createUuid(),
            .name = name,
            .fileName = "ggml-small-q5_1.bin",
            .size = 190085487,
            .downloadURL = "https://example.invalid/ggml-small-q5_1.bin",
            .isDownloaded = true,
            .downloadProgress = 1.0,
            .localPath = QUrl::fromLocalFile("/home/someone/.corvellan/models/ggml-small-q5_1.bin"),
            .language = "multilingual",
            .modelType = WhisperModelType::largeV3,
            .performance = {.speed = 2.5, .accuracy = 0.8, .memoryUsage = 600000000, .supportsCoreML = false},
            .isDefault = true,
            .lastUsed = t0,
            .isMultilingual = true,
            .supportedLanguages = {"en"},
            .architecture = UnifiedModelArchitecture::whisper};
}

class HistoryTables : public ::testing::Test {
protected:
    // Declared first because the members below take their references and their connection from it:
    // it has to be built before them and destroyed after them.
    TestServices services_{AppServices::Layer::storage};

    HistoryStore& history = services_.history();
    ModelCatalogueStore& models = services_.modelCatalogue();
    SqlProbe sql{services_.database().db()};
};

} // namespace

TEST_F(HistoryTables, NewDatabaseHasTheTablesIndexesAndModelLanguageRowAtOnce) {
    // The schema exists as soon as the shared instance does: a load in the same turn works.
    ASSERT_TRUE(history.getAllTranscriptions().has_value());
    EXPECT_EQ(sql.tables(),
              (QStringList{"activity_stats", "daily_activity", "file_settings", "files", "local_settings",
                           "local_transcriptions", "local_whisper_models", "model_language_settings", "modes",
                           "note_lists", "note_tags", "notes", "selected_mode_override", "sqlite_sequence",
                           "tags", "task_lists", "task_tags", "tasks", "tool_settings"}));
    EXPECT_EQ(sql.indexes(),
              (QStringList{"idx_daily_activity_date", "idx_local_models_is_default",
                           "idx_local_models_is_downloaded", "idx_local_transcriptions_created_at",
                           "idx_local_transcriptions_is_favorite", "idx_local_transcriptions_source"}));
    EXPECT_EQ(sql.columns("local_transcriptions"),
              (QStringList{"id", "text", "audio_file_url", "duration", "language", "model_used", "created_at",
                           "updated_at", "enhancement_prompt", "enhanced_text", "application_context",
                           "website_context", "tags", "is_favorite", "source", "sync"}));
    // There is no column for isMultilingual, supportedLanguages or architecture. A model comes
    // back equal only if its values for these are the ones the reader fills in.
    EXPECT_EQ(sql.columns("local_whisper_models"),
              (QStringList{"id", "name", "file_name", "size", "download_url", "coreml_url", "is_downloaded",
                           "download_progress", "local_path", "language", "model_type", "performance_data",
                           "is_default", "last_used"}));
    EXPECT_EQ(sql.columns("local_settings").size(), 34);
    // The one row a new database starts with: language "en" and a translate flag of 0, which the
    // store turns into {"en", false}.
    EXPECT_EQ(sql.rows("SELECT * FROM model_language_settings"), QStringList{"ggml-medium|en|0"});
    EXPECT_EQ(*models.getModelLanguageSettings("ggml-medium"), (LanguageSettings{"en", false}));
    // A model without a row is no error: the call succeeds and holds no value, which is why the
    // outer result can be dereferenced.
    EXPECT_EQ(*models.getModelLanguageSettings("ggml-tiny"), std::nullopt);
}

TEST(HistoryTablesMigration, OldDatabaseGainsItsColumnsLosesLegacyTablesAndMigratesOnlyOnce) {
    {
        // Writes the tables by hand and closes the file before the services open it. The version
        // is never set and so stays 0, which makes all the steps run on tables that partly exist.
        SqlProbe old(databasePath());
        // The history table without its sync column, which a step has to add while keeping the row
        // inserted next.
        ASSERT_TRUE(old.exec("CREATE TABLE local_transcriptions (id TEXT PRIMARY KEY, text TEXT NOT NULL, "
                             "audio_file_url TEXT, duration REAL DEFAULT 0, language TEXT DEFAULT 'en', "
                             "model_used TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                             "enhancement_prompt TEXT, enhanced_text TEXT, application_context TEXT, "
                             "website_context TEXT, tags TEXT DEFAULT '[]', is_favorite INTEGER DEFAULT 0, "
                             "source TEXT DEFAULT 'remote')"));
        ASSERT_TRUE(
            old.exec("INSERT INTO local_transcriptions (id, text, model_used, created_at, updated_at) "
                     "VALUES ('A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D', 'old words', 'm', "
                     "'2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')"));
        // The settings row of the version before the usage reports: everything but their two columns.
        ASSERT_TRUE(old.exec("CREATE TABLE local_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "language TEXT DEFAULT 'auto', translate_to_english INTEGER DEFAULT 0)"));
        // Both values differ from the column defaults 'auto' and 0, so a row that was replaced
        // instead of kept would be noticed.
        ASSERT_TRUE(
            old.exec("INSERT INTO local_settings (id, language, translate_to_english) VALUES (1, 'fr', 1)"));
        for (const char* legacy : {"local_storage_config", "local_audio_settings", "app_settings"})
            ASSERT_TRUE(old.exec(QString("CREATE TABLE %1 (x TEXT)").arg(legacy)));
        ASSERT_TRUE(old.exec("CREATE TABLE model_language_settings (model_id TEXT PRIMARY KEY, "
                             "input_language TEXT DEFAULT 'auto', translate_to_english INTEGER DEFAULT 0)"));
        // Differs from the row that a new database gets, ggml-medium|en|0, to show that seeding
        // does not write over a choice already made.
        ASSERT_TRUE(old.exec("INSERT INTO model_language_settings VALUES ('ggml-medium', 'de', 1)"));
    }
    TestServices services{AppServices::Layer::storage};
    HistoryStore& history = services.history();
    SettingsRowStore& settings = services.settingsRow();
    SqlProbe sql(services.database().db());
    EXPECT_EQ(sql.value("PRAGMA user_version"), QString::number(schemaSteps().size()));
    // A second run of every step changes nothing either.
    ASSERT_TRUE(sql.exec("PRAGMA user_version = 0"));
    // Opens the same file a second time while the services still hold it. The checks below go
    // through the first connection and so see what both runs have left.
    DatabaseManager again(QDir::home().filePath(".corvellan"));
    ASSERT_NE(again.db(), nullptr);
    EXPECT_FALSE(again.recovery().has_value());

    // Exactly one: the repeated run has to notice that the column exists, since SQLite refuses to
    // add the same one twice.
    EXPECT_EQ(sql.columns("local_transcriptions").count("sync"), 1);
    // An existing table gains just the two missing columns. It is not rebuilt to the 34 of a new
    // database.
    EXPECT_EQ(sql.columns("local_settings"),
              (QStringList{"id", "language", "translate_to_english", "last_stats_sync", "stats_enabled"}));
    // The old row gets 0 and so counts as not yet synced, which is why it turns up in the unsynced
    // list below.
    EXPECT_EQ(sql.value("SELECT sync FROM local_transcriptions"), "0");
    EXPECT_EQ(sql.value("SELECT stats_enabled FROM local_settings"), "1");
    for (const char* legacy : {"local_storage_config", "local_audio_settings", "app_settings"})
        EXPECT_FALSE(sql.tables().contains(legacy));
    EXPECT_EQ(sql.rows("SELECT * FROM model_language_settings"), QStringList{"ggml-medium|de|1"});

    const auto unsynced = history.getUnsyncedTranscriptions();
    ASSERT_TRUE(unsynced.has_value());
    ASSERT_EQ(unsynced->size(), 1);
    EXPECT_EQ(unsynced->first().text, "old words");
    EXPECT_EQ(*settings.getLanguageSettings(), (LanguageSettings{"fr", true}));
}

TEST_F(HistoryTables, SavedRecordsComeBackEqualNewestFirstAndASecondSaveReplacesTheRow) {
    const LocalTranscription older = record("older", t0);
    LocalTranscription newer = record("newer", t0.addDays(1));
    // Takes the other branch of several fields: no audio file, no prompt, no tags and a remote
    // source, where the older record has them all and is local.
    newer.audioFileURL.reset();
    newer.enhancementPrompt.reset();
    newer.tags = {};
    newer.source = TranscriptionSource::remote;
    ASSERT_TRUE(history.saveTranscription(older).has_value());
    ASSERT_TRUE(history.saveTranscription(newer).has_value());
    // The older record was saved first and comes back last, so the order follows the creation time
    // and not the insertion.
    EXPECT_EQ(*history.getAllTranscriptions(), (QList<LocalTranscription>{newer, older}));

    // Both are marked first, so a sync of 0 further down can only come from saving the edited
    // record again.
    ASSERT_TRUE(history.markTranscriptionsSynced({older.id, newer.id}).has_value());
    LocalTranscription edited = older;
    edited.text = "older, edited";
    edited.isFavorite = false;
    ASSERT_TRUE(history.saveTranscription(edited).has_value());
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM local_transcriptions"), "2");
    // The id is converted because QUuid writes lower case with braces, while the column holds
    // upper case without them, and the comparison is one of plain text.
    EXPECT_EQ(sql.value("SELECT text, sync FROM local_transcriptions WHERE id = '" +
                        edited.id.toString(QUuid::WithoutBraces).toUpper() + "'"),
              "older, edited|0");
    EXPECT_EQ(*history.getUnsyncedTranscriptions(), QList<LocalTranscription>{edited});

    ASSERT_TRUE(history.deleteTranscription(edited.id).has_value());
    ASSERT_TRUE(history.deleteTranscription(edited.id).has_value()); // already gone: still fine
    EXPECT_EQ(*history.getAllTranscriptions(), QList<LocalTranscription>{newer});
}

TEST_F(HistoryTables, MarkSyncedMarksEveryListedRowInOneStatementAndIgnoresUnknownIds) {
    QList<QUuid> ids;
    for (int i = 0; i < 1200; ++i) { // more than the old bound-parameter limit of 999
        const LocalTranscription r = record(QString("row %1").arg(i));
        ASSERT_TRUE(history.saveTranscription(r).has_value());
        ids << r.id;
    }
    const LocalTranscription untouched = record("not listed");
    ASSERT_TRUE(history.saveTranscription(untouched).has_value());

    // An empty list succeeds and marks nothing: all 1200 + 1 rows are still unsynced afterwards.
    EXPECT_TRUE(history.markTranscriptionsSynced({}).has_value());
    EXPECT_EQ(history.getUnsyncedTranscriptions()->size(), 1201);
    // An id that no row has must not make the whole call fail.
    ids << QUuid::createUuid();
    ASSERT_TRUE(history.markTranscriptionsSynced(ids).has_value());
    EXPECT_EQ(*history.getUnsyncedTranscriptions(), QList<LocalTranscription>{untouched});
}

TEST_F(HistoryTables, MarkSyncedReportsAFailedUpdateInsteadOfSuccess) {
    const LocalTranscription r = record("x");
    ASSERT_TRUE(history.saveTranscription(r).has_value());
    // Lets each update of the table fail while inserts and reads go on working, so the saved row
    // stays readable.
    ASSERT_TRUE(sql.exec("CREATE TRIGGER refuse BEFORE UPDATE ON local_transcriptions "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const auto marked = history.markTranscriptionsSynced({r.id});
    ASSERT_FALSE(marked.has_value());
    // A refused update is reported with the same error as a refused insert; there is no separate
    // one for it here.
    EXPECT_EQ(marked.error(), DatabaseError::insertFailed);
    EXPECT_EQ(history.getUnsyncedTranscriptions()->size(), 1);
}

TEST_F(HistoryTables, HistoryReaderSkipsUnreadableRowsAndDefaultsBadFields) {
    // Carries its SQL quotes with it, so it can be put straight into the statement. toLower()
    // leaves them alone.
    const QString good = "'A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D'";
    ASSERT_TRUE(sql.exec("DROP TABLE local_transcriptions"));
    // The fixture table allows NULLs the program never writes, to see the reader cope with them.
    ASSERT_TRUE(sql.exec("CREATE TABLE local_transcriptions (id TEXT, text TEXT, audio_file_url TEXT, "
                         "duration REAL, language TEXT, model_used TEXT, created_at TEXT, updated_at TEXT, "
                         "enhancement_prompt TEXT, enhanced_text TEXT, application_context TEXT, "
                         "website_context TEXT, tags TEXT, is_favorite INTEGER, source TEXT, sync INTEGER)"));
    // The columns not named here, sync among them, stay NULL, since this handmade table has no
    // defaults.
    const QString columns = "(id, text, audio_file_url, duration, language, model_used, created_at, "
                            "updated_at, tags, is_favorite, source)";
    // Five rows go in and three come back: the one whose id is no UUID and the one without a text
    // are skipped. The rest are ordered by creation time, newest first: 2 March, 1 March, 1
    // February.
    ASSERT_TRUE(sql.exec("INSERT INTO local_transcriptions " + columns +
                         " VALUES "
                         "(" +
                         good.toLower() +
                         ", 'lower-case id', NULL, 1.5, NULL, NULL, "
                         "'2025-03-02T00:00:00Z', 'garbage', NULL, 2, 'LOCAL'),"
                         "('not-a-uuid', 'bad id', NULL, 0, 'en', 'm', '2025-03-03T00:00:00Z', "
                         "'2025-03-03T00:00:00Z', '[]', 0, 'local'),"
                         "('B1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D', NULL, NULL, 0, 'en', 'm', "
                         "'2025-03-04T00:00:00Z', '2025-03-04T00:00:00Z', '[]', 0, 'local'),"
                         "('C1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D', 'bad tags', '/r/a.wav', 0, 'en', 'm', "
                         "'2025-03-01T00:00:00Z', '2025-03-01T00:00:00Z', '[\"ok\", 3]', 1, ''),"
                         "('D1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D', 'local', NULL, 0, 'en', 'm', "
                         "'2025-02-01T00:00:00Z', '2025-02-01T00:00:00Z', '{', 1, 'local')"));

    // A lower bound for the time that replaces an unreadable one, with a second of slack.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto rows = history.getAllTranscriptions();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 3);
    const LocalTranscription& first = (*rows)[0];
    // Stored in lower case, yet read as the same id, because a QUuid holds the value and not its
    // spelling.
    EXPECT_EQ(first.id, QUuid::fromString(QStringView(u"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D")));
    // The column is NULL in this row, as is the model's below, and each gets a fixed text in its
    // place.
    EXPECT_EQ(first.language, "en");
    EXPECT_EQ(first.modelUsed, "unknown");
    EXPECT_GE(first.updatedAt, before); // unparsable time reads as the time of reading
    EXPECT_TRUE(first.tags.isEmpty());
    EXPECT_FALSE(first.isFavorite); // only exactly 1 is true
    // 'LOCAL' is not 'local': the case counts, and any spelling not recognised here reads as
    // remote, as does the empty text in the next row.
    EXPECT_EQ(first.source, TranscriptionSource::remote);

    EXPECT_EQ((*rows)[1].text, "bad tags");
    // The stored list is ["ok", 3]. One element that is no string costs the whole list; "ok" is
    // not kept on its own.
    EXPECT_TRUE((*rows)[1].tags.isEmpty());
    EXPECT_EQ((*rows)[1].source, TranscriptionSource::remote);
    // A plain path in the column also becomes a file URL.
    EXPECT_EQ((*rows)[1].audioFileURL, QUrl::fromLocalFile("/r/a.wav"));
    EXPECT_TRUE((*rows)[1].isFavorite);
    EXPECT_EQ((*rows)[2].source, TranscriptionSource::local);
    EXPECT_TRUE((*rows)[2].tags.isEmpty());

    // The row stored in lower case goes when deleted, alone and in a batch.
    ASSERT_TRUE(history.deleteTranscription(first.id).has_value());
    EXPECT_EQ(history.getAllTranscriptions()->size(), 2);
    // Brings the second row into lower case too, so that the batch delete meets the same situation
    // as the single one above.
    ASSERT_TRUE(sql.exec("UPDATE local_transcriptions SET id = lower(id) WHERE text = 'bad tags'"));
    ASSERT_TRUE(history.deleteTranscriptions({(*rows)[1].id}).has_value());
    EXPECT_EQ(history.getAllTranscriptions()->size(), 1);
}

TEST_F(HistoryTables, FailedStatementsReportTheirErrors) {
    // A delete fails only where there is a row to refuse.
    const LocalTranscription stored = record("stored");
    // Has to be saved before the triggers exist, as the first of them would refuse it.
    ASSERT_TRUE(history.saveTranscription(stored).has_value());
    ASSERT_TRUE(sql.exec("CREATE TRIGGER no_insert BEFORE INSERT ON local_transcriptions "
                         "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(sql.exec("CREATE TRIGGER no_delete BEFORE DELETE ON local_transcriptions "
                         "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_EQ(history.saveTranscription(record("x")).error(), DatabaseError::insertFailed);
    EXPECT_EQ(history.deleteTranscription(stored.id).error(), DatabaseError::deleteFailed);
    EXPECT_EQ(history.getAllTranscriptions()->size(), 1);
    // Works in spite of the no_delete trigger, because dropping a table fires no delete triggers.
    ASSERT_TRUE(sql.exec("DROP TABLE local_transcriptions"));
    // Without the table the statement cannot even be prepared, which is reported differently from
    // one that fails while running.
    EXPECT_EQ(history.getAllTranscriptions().error(), DatabaseError::prepareFailed);
    EXPECT_EQ(history.getAllTranscriptions().error().description(), "Failed to prepare database statement");
}

TEST_F(HistoryTables, ModelsRoundTripSortedByNameAndBadRowsFallBack) {
    const WhisperModel b = model("b-model"), a = model("a-model");
    ASSERT_TRUE(models.saveModel(b).has_value());
    ASSERT_TRUE(models.saveModel(a).has_value());
    // Saved as b, then a, and returned by name.
    EXPECT_EQ(*models.getAllModels(), (QList<WhisperModel>{a, b}));

    // Keeps the id of a, so saving it replaces that row. The three rows counted further down
    // confirm it: a, b and the odd one.
    WhisperModel updated = a;
    updated.isDownloaded = false;
    updated.downloadProgress = 0.25;
    updated.localPath.reset();
    updated.lastUsed.reset();
    ASSERT_TRUE(models.saveModel(updated).has_value());
    EXPECT_EQ(models.getAllModels()->first(), updated);

    // The first row is readable but odd in its type, performance data and last use. The second has
    // no valid id and is skipped as a whole.
    ASSERT_TRUE(
        sql.exec("INSERT INTO local_whisper_models (id, name, file_name, size, download_url, model_type, "
                 "performance_data, last_used) VALUES "
                 "('E1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D', 'c-odd', 'f.bin', 1, 'u', 'Large-V2', "
                 "'{\"speed\":3,\"accuracy\":0.5,\"supportsCoreML\":false}', 'yesterday'),"
                 "('nope', 'd-bad-id', 'f.bin', 1, 'u', 'tiny', '{}', NULL)"));
    const auto rows = *models.getAllModels();
    ASSERT_EQ(rows.size(), 3);
    const WhisperModel& odd = rows[2];
    EXPECT_EQ(odd.modelType, WhisperModelType::base);
    // The stored data has speed 3 and accuracy 0.5 but no memoryUsage. With one part missing, the
    // whole set is replaced by the fallback and the readable figures are not kept.
    EXPECT_EQ(odd.performance, (ModelPerformance{1.0, 0.9, 0, true}));
    // 'yesterday' is no time the reader knows. Here that means no value, unlike in the history,
    // where the time of reading stands in.
    EXPECT_EQ(odd.lastUsed, std::nullopt);
    EXPECT_EQ(odd.language, "multilingual");
    EXPECT_EQ(odd.supportedLanguages, QStringList{"en"});
    EXPECT_EQ(odd.architecture, UnifiedModelArchitecture::whisper);
    // Compared as exact text, so the order of the keys matters: it is alphabetical, not that of
    // the struct's fields.
    EXPECT_EQ(sql.value("SELECT performance_data FROM local_whisper_models WHERE name = 'b-model'"),
              R"({"accuracy":0.8,"memoryUsage":600000000,"speed":2.5,"supportsCoreML":false})");
}
