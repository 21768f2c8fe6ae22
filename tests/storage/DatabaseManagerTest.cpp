/*
 * Checks the database manager against real SQLite files: creating and seeding a new one, reopening
 * it, bringing an older one up to the current schema, and running transactions alone, nested and
 * from several threads. Schema and seed work happens while a manager is constructed, so a restart
 * is played by closing one manager and building another on the same folder. The results are read
 * with plain SQL over the manager's own connection, which compares what is stored and not what the
 * program makes of it. The tool settings reader is tested on the same seeded rows.
 */
#include "storage/DatabaseManager.h"
#include "storage/DataFolder.h"
#include "storage/SchemaSteps.h"
#include "storage/SqliteStatement.h"
#include "support/TestServices.h"
#include "tools/ToolSettingsManager.h"

#include "support/SqlProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Gives each row as text with its columns joined by '|', in the order of insertion. The id and the
// two times are left out because they differ from one seeding to the next.
QStringList toolRows(SqlProbe& sql) {
    return sql.rows(
        "SELECT tool_id, voice_key, is_enabled, include_sources FROM tool_settings ORDER BY rowid");
}

} // namespace

TEST(DatabaseManager, FirstStartCreatesTheFileInWalModeWithAllTablesAndTheFiveSeededTools) {
    DatabaseManager manager(DataFolder::path());
    ASSERT_NE(manager.db(), nullptr);
    EXPECT_EQ(manager.filePath(), databasePath());
    EXPECT_TRUE(QFileInfo::exists(databasePath()));

    SqlProbe sql(manager.db());
    EXPECT_EQ(sql.value("PRAGMA journal_mode;"), "wal");
    // SQLite removes this file when the last connection closes, so it can be seen only while the
    // manager is alive.
    EXPECT_TRUE(QFileInfo::exists(databasePath() + "-wal"));
    // sqlite_sequence is in the list although no step needs to create it: SQLite adds it by itself
    // with the first AUTOINCREMENT column.
    EXPECT_EQ(sql.tables(),
              (QStringList{"activity_stats", "daily_activity", "file_settings", "files", "local_settings",
                           "local_transcriptions", "local_whisper_models", "model_language_settings", "modes",
                           "note_lists", "note_tags", "notes", "selected_mode_override", "sqlite_sequence",
                           "tags", "task_lists", "task_tags", "tasks", "tool_settings"}));
    // The version stored in the file is the number of steps done, so the expectation moves along
    // when a step is appended.
    EXPECT_EQ(sql.value("PRAGMA user_version;"), QString::number(schemaSteps().size()));
    // This setting and the busy timeout, in milliseconds, belong to a connection and not to the
    // file. Reading them over any other connection would say nothing about the manager's.
    EXPECT_EQ(sql.value("PRAGMA foreign_keys;"), "1");
    EXPECT_EQ(sql.value("PRAGMA busy_timeout;"), "5000");
    EXPECT_EQ(sql.columns("files"),
              (QStringList{"id", "name", "path", "type", "isIncluded", "createdAt", "updatedAt"}));
    // Read as tool_id|voice_key|is_enabled|include_sources: "perplexity|perplexity|0|1" is
    // switched off but includes sources, and "fast_mode||0|0" has no voice key.
    EXPECT_EQ(toolRows(sql), (QStringList{"perplexity|perplexity|0|1", "assistant|assistant|0|0",
                                          "ai_edit|edit|0|0", "fast_mode||0|0", "return_mode||0|0"}));

    // Upper case only. Ids are compared as text in SQL, where 'a' and 'A' differ, so the case they
    // are stored in matters.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$");
    const QStringList rows = sql.rows("SELECT id, created_at, updated_at FROM tool_settings");
    QSet<QString> ids;
    for (const QString& row : rows) {
        const QStringList parts = row.split('|');
        EXPECT_TRUE(uuid.match(parts[0]).hasMatch()) << parts[0].toStdString();
        EXPECT_TRUE(iso.match(parts[1]).hasMatch()) << parts[1].toStdString();
        // A seeded row has never been changed, so both of its times are the same.
        EXPECT_EQ(parts[1], parts[2]);
        ids.insert(parts[0]);
    }
    EXPECT_EQ(ids.size(), 5);
}

// The ids are made anew at each seeding, which tells the cases apart: equal ids mean the rows were
// kept, entirely different ones mean the table was filled again.
TEST(DatabaseManager, ReopeningKeepsExistingRowsAndAnEmptiedTableIsSeededAgain) {
    const QString folder = QDir::home().filePath("second");
    QStringList firstIds;
    {
        DatabaseManager first(folder);
        SqlProbe sql(first.db());
        firstIds = sql.rows("SELECT id FROM tool_settings ORDER BY rowid");
        sql.exec("UPDATE tool_settings SET is_enabled = 1 WHERE tool_id = 'fast_mode'");
    }
    {
        DatabaseManager second(folder);
        SqlProbe sql(second.db());
        EXPECT_EQ(sql.rows("SELECT id FROM tool_settings ORDER BY rowid"), firstIds);
        EXPECT_EQ(sql.value("SELECT is_enabled FROM tool_settings WHERE tool_id = 'fast_mode'"), "1");
        // Seeding depends on the table being empty and not on the file being new, so the next
        // start puts five rows back.
        sql.exec("DELETE FROM tool_settings");
    }
    DatabaseManager third(folder);
    SqlProbe sql(third.db());
    const QStringList ids = sql.rows("SELECT id FROM tool_settings ORDER BY rowid");
    EXPECT_EQ(ids.size(), 5);
    for (const QString& id : ids)
        EXPECT_FALSE(firstIds.contains(id));
}

// Earlier versions made file_settings on first use, after the last step they knew: a file of that version
// may hold the table with its rows, or no table at all.
TEST(DatabaseManager, AFileOfTheVersionBeforeFileSettingsKeepsItsRowsOrGainsTheTable) {
    for (const bool madeOnFirstUse : {true, false}) {
        SCOPED_TRACE(madeOnFirstUse ? "table made on first use" : "no table");
        const QString folder = QDir::home().filePath(madeOnFirstUse ? "made" : "missing");
        {
            DatabaseManager first(folder);
            SqlProbe sql(first.db());
            // Takes the file back by one step: the table goes, or is replaced by a handmade one
            // with a row, and the version is lowered to match.
            ASSERT_TRUE(sql.exec("DROP TABLE file_settings"));
            if (madeOnFirstUse) {
                ASSERT_TRUE(sql.exec(
                    "CREATE TABLE file_settings (key TEXT PRIMARY KEY, value TEXT, updatedAt TEXT)"));
                ASSERT_TRUE(sql.exec("INSERT INTO file_settings VALUES ('selectedDirectory', '/p', 't')"));
            }
            ASSERT_TRUE(sql.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaSteps().size() - 1)));
        }
        DatabaseManager reopened(folder);
        SqlProbe sql(reopened.db());
        EXPECT_EQ(sql.value("PRAGMA user_version;"), QString::number(schemaSteps().size()));
        EXPECT_EQ(sql.rows("SELECT key || '=' || value FROM file_settings"),
                  madeOnFirstUse ? QStringList{"selectedDirectory=/p"} : QStringList{});
        // The same columns in both passes: the last step has to accept a table that is already
        // there as well as create a missing one.
        EXPECT_EQ(sql.columns("file_settings"), (QStringList{"key", "value", "updatedAt"}));
    }
}

// A regular file occupies the path of the data folder, so no folder can be made and no database
// opened. The manager must come out of this without a connection and without replacing the file.
TEST(DatabaseManager, AFileInPlaceOfTheFolderLeavesNoConnectionAndToolSettingsReadAsOff) {
    QFile blocker(QDir::home().filePath(".corvellan"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    DatabaseManager manager(DataFolder::path());
    EXPECT_EQ(manager.db(), nullptr);
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());

    // Works on a manager whose db() is null: a reader has to answer with an empty map and no value
    // instead of using the connection.
    ToolSettingsManager tools(manager);
    EXPECT_TRUE(tools.getAllToolSettings().isEmpty());
    EXPECT_FALSE(tools.getToolSetting("fast_mode").has_value());
}

TEST(ToolSettingsManager, ReadsTheSeededRowsAndTreatsOnlyOneAsEnabled) {
    TestServices services{AppServices::Layer::features};
    ToolSettingsManager& tools = services.toolSettings();
    const auto all = tools.getAllToolSettings();
    // Has to come before the lookups below: on a const Qt map, operator[] gives a default value
    // for a missing key, so a lost row could pass as one that is switched off.
    EXPECT_EQ(QSet<QString>(all.keyBegin(), all.keyEnd()),
              (QSet<QString>{"perplexity", "assistant", "ai_edit", "fast_mode", "return_mode"}));
    EXPECT_TRUE(all["perplexity"].includeSources);
    EXPECT_FALSE(all["assistant"].includeSources);
    EXPECT_EQ(all["ai_edit"].voiceKey, "edit");
    EXPECT_EQ(all["return_mode"].voiceKey, "");

    const auto fastMode = tools.getToolSetting("fast_mode");
    ASSERT_TRUE(fastMode.has_value());
    EXPECT_FALSE(fastMode->isEnabled);
    EXPECT_EQ(*fastMode, all["fast_mode"]);
    EXPECT_FALSE(tools.getToolSetting("no_such_tool").has_value());

    SqlProbe sql(services.database().db());
    // A value of 2 shows that is_enabled is compared with 1 and not just tested for being
    // non-zero. The reader already exists when the rows change, so it must not answer from what it
    // read earlier.
    sql.exec("UPDATE tool_settings SET is_enabled = 2 WHERE tool_id = 'return_mode'");
    sql.exec("UPDATE tool_settings SET is_enabled = 1 WHERE tool_id = 'fast_mode'");
    EXPECT_FALSE(tools.getToolSetting("return_mode")->isEnabled);
    EXPECT_TRUE(tools.getToolSetting("fast_mode")->isEnabled);
}

TEST(DatabaseManagerTransaction, FailedWorkOrStatementLeavesNothingAndANestedFailureOnlyItsOwnPart) {
    DatabaseManager manager(DataFolder::path());
    SqlProbe sql(manager.db());
    ASSERT_TRUE(sql.exec("CREATE TABLE t (x TEXT)"));
    // Runs on the manager's own connection, so the row belongs to whatever transaction is open at
    // that moment.
    const auto insert = [&](const char* value) {
        return executeSql(manager.db(),
                          QString("INSERT INTO t VALUES ('%1')").arg(value).toUtf8().constData());
    };

    // The insert succeeds here. The returned error alone has to make the manager undo it.
    const SqlResult refused = manager.transaction([&]() -> SqlResult {
        if (auto done = insert("a"); !done)
            return done;
        return std::unexpected(QString("refused"));
    });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "refused");
    const SqlResult broken = manager.transaction([&]() -> SqlResult {
        if (auto done = insert("b"); !done)
            return done;
        // The opposite case: SQLite itself refuses a statement, and its message, which names the
        // table, has to reach the caller.
        return executeSql(manager.db(), "INSERT INTO missing VALUES (1)");
    });
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().contains("missing")) << broken.error().toStdString();
    EXPECT_TRUE(sql.rows("SELECT x FROM t").isEmpty());

    const SqlResult outer = manager.transaction([&]() -> SqlResult {
        if (auto done = insert("kept"); !done)
            return done;
        EXPECT_FALSE(manager
                         .transaction([&]() -> SqlResult {
                             // The outer work ignores the inner failure and goes on to succeed, so
                             // "undone" must vanish while "kept" stays. That takes an undo of the
                             // inner part alone, as SQLite does not allow a BEGIN inside a
                             // transaction.
                             insert("undone");
                             return std::unexpected(QString("inner"));
                         })
                         .has_value());
        return insert("also kept");
    });
    EXPECT_TRUE(outer.has_value()) << outer.error().toStdString();
    EXPECT_EQ(sql.rows("SELECT x FROM t ORDER BY rowid"), (QStringList{"kept", "also kept"}));
    // Autocommit is on only outside a transaction, so this proves that none of the calls above
    // left one open.
    EXPECT_TRUE(sqlite3_get_autocommit(manager.db()));
}

TEST(DatabaseManagerTransaction, TransactionsOfSeveralThreadsNeverInterleave) {
    DatabaseManager manager(DataFolder::path());
    SqlProbe(manager.db()).exec("CREATE TABLE log (writer INTEGER)");
    // Makes 3 * 40 * 5 = 600 writer rows, the number expected at the end.
    constexpr int writers = 3, rounds = 40, rowsPerRound = 5;
    std::atomic<int> interleaved = 0, failed = 0;
    std::atomic<bool> stop = false;

    // Plain statements from one more thread, which must never land inside a transaction either.
    std::thread plain([&] {
        // Goes on until the writers are done, so that plain inserts compete with their
        // transactions the whole time.
        while (!stop) {
            if (!executeSql(manager.db(), "INSERT INTO log VALUES (-1)"))
                ++failed;
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        // writer is captured by value because the loop changes it while the threads are running.
        threads.emplace_back([&, writer] {
            // Counts all rows, the -1 rows of the plain thread included, so an insert from any
            // other thread shifts the number.
            const auto count = [&] {
                SqliteStatement query(manager.db(), "SELECT COUNT(*) FROM log");
                return query.step() == SQLITE_ROW ? query.int64(0) : -1;
            };
            for (int round = 0; round < rounds; ++round) {
                const SqlResult done = manager.transaction([&]() -> SqlResult {
                    const qint64 before = count();
                    for (int i = 0; i < rowsPerRound; ++i) {
                        const QByteArray insert = QString("INSERT INTO log VALUES (%1)").arg(writer).toUtf8();
                        if (auto inserted = executeSql(manager.db(), insert.constData()); !inserted)
                            return inserted;
                        // Gives way in the middle of the transaction, which is where another
                        // thread would slip in if nothing held it back.
                        std::this_thread::yield();
                    }
                    // With 10 rows before, exactly 15 must be there now; 16 would mean that a row
                    // of another thread landed in between.
                    if (count() != before + rowsPerRound)
                        ++interleaved;
                    return {};
                });
                if (!done)
                    ++failed;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Set only after the writers are joined, and before the join below: the plain thread loops
    // until it sees this, so joining it first would wait forever.
    stop = true;
    plain.join();

    EXPECT_EQ(interleaved, 0);
    EXPECT_EQ(failed, 0);
    SqlProbe sql(manager.db());
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM log WHERE writer >= 0"),
              QString::number(writers * rounds * rowsPerRound));
}
