#include "storage/DatabaseManager.h"

#include "core/StoredValue.h"
#include "platform/SharedInstance.h"
#include "storage/DataFolder.h"
#include "storage/SqliteStatement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <QtDebug>

#include <sqlite3.h>

#include <filesystem>

namespace {

struct DefaultToolSetting {
    const char* toolId;
    const char* voiceKey;
    int isEnabled;
    int includeSources;
};

constexpr DefaultToolSetting defaultToolSettings[] = {
    {"perplexity", "perplexity", 0, 1}, {"assistant", "assistant", 0, 0},
    {"ai_edit", "edit", 0, 0},          {"fast_mode", "", 0, 0},
    {"return_mode", "", 0, 0},
};

} // namespace

DatabaseManager& DatabaseManager::shared() {
    return SharedInstance<DatabaseManager>::get("DatabaseManager");
}

DatabaseManager::DatabaseManager(const QString& folderPath) {
    filePath_ = QDir(folderPath).filePath("app.sqlite3");
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folderPath).toStdString(), error);
    if (error) {
        qWarning().noquote() << "***** ERROR: Failed to create .corvellan directory: " +
                                    QString::fromStdString(error.message()) + " *****";
    }
    qInfo().noquote() << "***** DATABASE PATH: " + filePath_ + " *****";

    const int result =
        sqlite3_open_v2(QFile::encodeName(filePath_).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // A handle whose open failed is good for nothing but its message; every store treats a null
        // connection as "not open" and fails its operations with a clear error.
        qWarning().noquote() << "[DatabaseManager] Could not open the database:"
                             << (db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString("out of memory"));
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }

    {
        // Finalized before the tables are made: a journal-mode statement left open keeps the switch to the
        // write-ahead journal from taking effect for the statements that follow.
        SqliteStatement journal(db_, "PRAGMA journal_mode=WAL;");
        journal.step();
    }
    createTables();
}

DatabaseManager::~DatabaseManager() {
    sqlite3_close(db_);
}

void DatabaseManager::createTables() {
    SqliteStatement files(db_, "CREATE TABLE IF NOT EXISTS files ("
                               "id TEXT PRIMARY KEY, name TEXT, path TEXT, type TEXT, isIncluded INTEGER, "
                               "createdAt TEXT, updatedAt TEXT);");
    files.step();

    SqliteStatement toolSettings(db_, "CREATE TABLE IF NOT EXISTS tool_settings ("
                                      "id TEXT PRIMARY KEY, tool_id TEXT UNIQUE, voice_key TEXT, "
                                      "is_enabled INTEGER DEFAULT 0, include_sources INTEGER DEFAULT 0, "
                                      "created_at TEXT, updated_at TEXT);");
    if (toolSettings.step() == SQLITE_DONE)
        seedDefaultToolSettings();
}

void DatabaseManager::seedDefaultToolSettings() {
    SqliteStatement count(db_, "SELECT COUNT(*) FROM tool_settings;");
    if (count.step() != SQLITE_ROW || count.int64(0) != 0)
        return;

    for (const DefaultToolSetting& row : defaultToolSettings) {
        SqliteStatement insert(db_, "INSERT INTO tool_settings (id, tool_id, voice_key, is_enabled, "
                                    "include_sources, created_at, updated_at)\n"
                                    "VALUES (?, ?, ?, ?, ?, ?, ?);");
        if (!insert.isPrepared())
            continue;
        const QString now = StoredValue::dateText(QDateTime::currentDateTimeUtc());
        insert.bindText(1, StoredValue::uuidText(QUuid::createUuid()));
        insert.bindText(2, QString::fromUtf8(row.toolId));
        insert.bindText(3, QString::fromUtf8(row.voiceKey));
        insert.bindInt(4, row.isEnabled);
        insert.bindInt(5, row.includeSources);
        insert.bindText(6, now);
        insert.bindText(7, now);
        if (insert.step() != SQLITE_DONE)
            qWarning().noquote() << "[DatabaseManager] Could not add the default tool setting" << row.toolId;
    }
}
