/*
 * Reads and writes the file index and its settings through short SQL statements on one database
 * connection. Single-row calls prepare, bind and step a statement, and report a missing connection
 * or a failed statement through their result rather than by throwing. replaceFiles swaps the whole
 * index in one transaction and updates the settings that belong to it there, so rows and settings
 * change together. For callers that keep a loaded index, countWrites installs counting triggers
 * and changeStamp reads the count next to the connection's own version numbers.
 */
#include "tools/FilesManager.h"

#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"
#include "tools/ProjectIndex.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

FilesManager::FilesManager(DatabaseManager& database) : database_(database) {
    migrateSettings();
}

// The "+0000" is literal text in the format, so the time has to be converted to UTC first or the
// suffix would be false. The fields run from year to second at fixed width, so the texts sort in
// time order.
QString FilesManager::timeText(const QDateTime& time) {
    return time.toUTC().toString("yyyy-MM-dd HH:mm:ss +0000");
}

// Can run any number of times: once the keys are gone it only reads. If the count cannot be
// prepared, for example because the table does not exist yet, the rest is given up, since the next
// key would fail the same way.
void FilesManager::migrateSettings() {
    if (!database_.db())
        return;
    for (const char* key : {"includeFileVoiceKey", "autoAppendFileContents"}) {
        SqliteStatement count(database_.db(), "SELECT COUNT(*) FROM file_settings WHERE key = ?;");
        if (!count.isPrepared())
            return;
        count.bindText(1, QString::fromLatin1(key));
        // Going on here keeps a database without the key free of a needless DELETE.
        if (count.step() != SQLITE_ROW || count.int64(0) == 0)
            continue;
        SqliteStatement remove(database_.db(), "DELETE FROM file_settings WHERE key = ?;");
        if (remove.isPrepared()) {
            remove.bindText(1, QString::fromLatin1(key));
            remove.step();
        }
    }
}

std::optional<FileItem> FilesManager::insertFile(const QString& name, const QString& path, FileItemType type,
                                                 bool isIncluded) {
    if (!database_.db())
        return std::nullopt;
    SqliteStatement insert(database_.db(),
                           "INSERT INTO files (id, name, path, type, isIncluded, createdAt, updatedAt)\n"
                           "VALUES (?, ?, ?, ?, ?, ?, ?);");
    if (!insert.isPrepared())
        return std::nullopt;
    // One clock reading serves both columns and the returned item, so a new row has equal times.
    // The stored text ends at whole seconds, while the item keeps the milliseconds.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FileItem item{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                  .name = name,
                  .path = path,
                  .type = type,
                  .isIncluded = isIncluded,
                  .children = {},
                  .createdAt = now,
                  .updatedAt = now};
    // Bind positions start at 1 and follow the column list of the INSERT, so a new column shifts
    // the ones after it. Column reads in the SELECTs start at 0.
    insert.bindText(1, item.id);
    insert.bindText(2, name);
    insert.bindText(3, path);
    insert.bindText(4, type == FileItemType::folder ? "folder" : "file");
    insert.bindInt(5, isIncluded ? 1 : 0);
    insert.bindText(6, timeText(now));
    insert.bindText(7, timeText(now));
    if (insert.step() != SQLITE_DONE)
        return std::nullopt;
    return item;
}

QList<FileItem> FilesManager::loadFlat() const {
    QList<FileItem> flat;
    if (!database_.db())
        return flat;
    SqliteStatement select(database_.db(),
                           "SELECT id, name, path, type, isIncluded, createdAt, updatedAt FROM files;");
    if (!select.isPrepared())
        return flat;
    // Read once before the loop, so all items of one load carry the same times, those of the load.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A type other than "file", a NULL included, is read as a folder. isIncluded is true for
    // exactly 1, so a NULL or a 2 reads as false.
    while (select.step() == SQLITE_ROW) {
        // Rows without a name or path are never written; they are read as empty texts.
        flat.append(FileItem{.id = select.textOr(0, QString()),
                             .name = select.textOr(1, QString()),
                             .path = select.textOr(2, QString()),
                             .type = select.text(3) == QStringLiteral("file") ? FileItemType::file
                                                                              : FileItemType::folder,
                             .isIncluded = !select.isNull(4) && select.int64(4) == 1,
                             .children = {},
                             .createdAt = now,
                             .updatedAt = now});
    }
    return flat;
}

// A file whose folder has no row is in loadFlat but not here, because it has no folder to stand
// under and cannot be a root.
QList<FileItem> FilesManager::loadAll() const {
    return FileItems::buildForest(loadFlat());
}

// Overwrites name, path, type and inclusion together, so the caller must also pass the values that
// stay the same. The id and createdAt are not touched.
bool FilesManager::updateFile(const QString& id, const QString& name, const QString& path, FileItemType type,
                              bool isIncluded) {
    if (!database_.db())
        return false;
    SqliteStatement update(database_.db(), "UPDATE files SET name = ?, path = ?, type = ?, isIncluded = ?, "
                                           "updatedAt = ? WHERE id = ?;");
    if (!update.isPrepared())
        return false;
    update.bindText(1, name);
    update.bindText(2, path);
    update.bindText(3, type == FileItemType::folder ? "folder" : "file");
    update.bindInt(4, isIncluded ? 1 : 0);
    update.bindText(5, timeText(QDateTime::currentDateTimeUtc()));
    update.bindText(6, id);
    return update.step() == SQLITE_DONE;
}

// The statement names this one id, so rows whose paths lie below a deleted folder are not matched
// by it.
bool FilesManager::deleteFile(const QString& id) {
    if (!database_.db())
        return false;
    SqliteStatement remove(database_.db(), "DELETE FROM files WHERE id = ?;");
    if (!remove.isPrepared())
        return false;
    remove.bindText(1, id);
    return remove.step() == SQLITE_DONE;
}

std::optional<QString> FilesManager::getSetting(const QString& key) const {
    if (!database_.db())
        return std::nullopt;
    SqliteStatement select(database_.db(), "SELECT value FROM file_settings WHERE key = ?;");
    if (!select.isPrepared())
        return std::nullopt;
    select.bindText(1, key);
    if (select.step() != SQLITE_ROW)
        return std::nullopt;
    // A stored NULL comes back as an empty text, so nothing as the result means that there was no
    // row or that the read failed.
    return select.textOr(0, QString());
}

bool FilesManager::saveSetting(const QString& key, const QString& value) {
    if (!database_.db())
        return false;
    // ON CONFLICT(key) needs a primary key or unique index on key; without one SQLite refuses to
    // prepare the statement and the call returns false.
    SqliteStatement upsert(
        database_.db(),
        "INSERT INTO file_settings (key, value, updatedAt) VALUES (?, ?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updatedAt = excluded.updatedAt;");
    if (!upsert.isPrepared())
        return false;
    upsert.bindText(1, key);
    upsert.bindText(2, value);
    upsert.bindText(3, timeText(QDateTime::currentDateTimeUtc()));
    return upsert.step() == SQLITE_DONE;
}

bool FilesManager::removeSetting(const QString& key) {
    if (!database_.db())
        return false;
    SqliteStatement remove(database_.db(), "DELETE FROM file_settings WHERE key = ?;");
    if (!remove.isPrepared())
        return false;
    remove.bindText(1, key);
    return remove.step() == SQLITE_DONE;
}

FilesManager::IgnoreSettings FilesManager::loadIgnoreSettings() const {
    IgnoreSettings settings;
    // The comparison is with an optional, so a missing row is unequal to "true". Only that exact
    // text turns the switch on; "1" or "TRUE" read as false.
    settings.useGitIgnore = getSetting("useGitIgnore") == QStringLiteral("true");
    if (const auto patterns = getSetting("customIgnorePatterns")) {
        const QJsonDocument document = QJsonDocument::fromJson(patterns->toUtf8());
        // For text that is no JSON array this is an empty array, which passes the all-strings test
        // below, so isArray() has to be checked as well. One element of another type drops the
        // whole list: ["a", 1] gives no patterns.
        const QJsonArray array = document.array();
        const bool allStrings = std::ranges::all_of(array, [](const QJsonValue& v) { return v.isString(); });
        if (document.isArray() && allStrings) {
            for (const QJsonValue& value : array)
                settings.customPatterns << value.toString();
        }
    }
    return settings;
}

// Both settings are saved even when the first save fails. They are two separate statements, so
// false can also mean that one of them was stored.
bool FilesManager::saveIgnoreSettings(bool useGitIgnore, const QStringList& customPatterns) {
    const bool switchSaved = saveSetting("useGitIgnore", useGitIgnore ? "true" : "false");
    // Slashes are written escaped, as JSON allows; only strings hold them, so the plain replace is exact.
    const QString json = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(customPatterns)).toJson(QJsonDocument::Compact));
    // The list holding "build/" is stored as ["build\/"], which the JSON reader turns back into
    // "build/". The replace works in place, hence the copy of the const text.
    const bool patternsSaved =
        saveSetting("customIgnorePatterns", QString(json).replace(u'/', QStringLiteral("\\/")));
    return switchSaved && patternsSaved;
}

// Settings stay, so "selectedDirectory" still names the folder whose rows are removed here.
bool FilesManager::deleteAllFiles() {
    if (!database_.db())
        return false;
    SqliteStatement remove(database_.db(), "DELETE FROM files;");
    return remove.isPrepared() && remove.step() == SQLITE_DONE;
}

namespace {

constexpr qint64 largeProjectCacheKiB = 64 * 1024;

// The connection's page cache raised to at least kiB for a scope; only the pages used take memory.
class CacheSize {
public:
    // SQLite gives a negative cache size in KiB and a positive one in pages. If the size cannot be
    // read, changed_ stays false and the destructor leaves the connection alone.
    CacheSize(sqlite3* db, qint64 kiB) : db_(db) {
        SqliteStatement current(db_, "PRAGMA cache_size;");
        if (current.step() != SQLITE_ROW)
            return;
        previous_ = current.int64(0);
        // With kiB = 65536, a current -2000 is raised to -65536, while -100000 is kept. A positive
        // page count is not converted but replaced, even if it stands for more memory.
        if (previous_ < 0 && -previous_ >= kiB)
            return; // already as large
        set(-kiB);
        changed_ = true;
    }
    // Runs on every way out of the scope, error returns included. The old number goes back with
    // its sign, so its unit is kept too.
    ~CacheSize() {
        if (changed_)
            set(previous_);
    }
    // A copy would restore the old size a second time, possibly while the other object still needs
    // the large cache.
    CacheSize(const CacheSize&) = delete;
    CacheSize& operator=(const CacheSize&) = delete;

private:
    void set(qint64 value) {
        // PRAGMA takes no parameters; the number is our own.
        const QByteArray sql = "PRAGMA cache_size = " + QByteArray::number(value) + ";";
        SqliteStatement pragma(db_, sql.constData());
        pragma.step();
    }

    sqlite3* db_;
    qint64 previous_ = 0;
    bool changed_ = false;
};

} // namespace

// rows must begin with the root folder, and a folder's contents must follow it directly, as
// ProjectIndex::walk delivers them. The root's path becomes a setting, and the skipping of refused
// folders depends on the order.
SqlResult FilesManager::replaceFiles(const QList<ProjectIndex::FileRow>& rows,
                                     const std::atomic<bool>* cancel) {
    DatabaseManager& database = database_;
    // An empty list is turned away before anything is deleted, since rows.first() is needed at the
    // end.
    if (!database.db() || rows.isEmpty())
        return std::unexpected(QStringLiteral("no database"));
    return database.transaction([&]() -> SqlResult {
        // The id index takes its rows in random order: with the default page cache, pages of it are
        // spilled to the journal and written again many times over a large project.
        const CacheSize cache(database.db(), largeProjectCacheKiB);
        // The deletion belongs to the same transaction as the inserts, so an error returned
        // further down does not cost the old rows.
        SqliteStatement remove(database.db(), "DELETE FROM files;");
        if (!remove.isPrepared() || remove.step() != SQLITE_DONE)
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(database.db())));
        // Prepared once and reset for each row, which saves parsing the SQL again for every file
        // of the project.
        SqliteStatement insert(database.db(),
                               "INSERT INTO files (id, name, path, type, isIncluded, createdAt, updatedAt)\n"
                               "VALUES (?, ?, ?, ?, ?, ?, ?);");
        if (!insert.isPrepared())
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(database.db())));
        const QString now = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss +0000");
        QString skippedFolder; // a folder whose row failed, with a trailing "/"
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Checked before each row, so a cancelled write stops soon. Relaxed order is enough
            // because the flag guards no other data; a null cancel means the write cannot be
            // stopped.
            if (cancel && cancel->load(std::memory_order_relaxed))
                return std::unexpected(QStringLiteral("cancelled"));
            const ProjectIndex::FileRow& entry = rows.at(i);
            // One folder is enough to remember: its contents come right after it, and none of them
            // gets far enough to replace the text. The trailing "/" keeps "/p/ab" when "/p/a" was
            // refused.
            if (!skippedFolder.isEmpty() && entry.path.startsWith(skippedFolder))
                continue;
            insert.reset();
            insert.bindText(1, entry.id);
            insert.bindText(2, entry.name);
            insert.bindText(3, entry.path);
            insert.bindText(4, entry.type);
            insert.bindInt(5, 1);
            insert.bindText(6, now);
            insert.bindText(7, now);
            // The code may be an extended one, whose low byte is the primary code: 2067, a unique
            // violation, & 0xff is 19, SQLITE_CONSTRAINT.
            const int result = insert.step();
            if (result == SQLITE_DONE)
                continue;
            // A row refused for itself is left out; any other failure, or a refused root, keeps the old
            // index.
            if (i == 0 || (result & 0xff) != SQLITE_CONSTRAINT)
                return std::unexpected(QString::fromUtf8(sqlite3_errmsg(database.db())));
            // A refused file has nothing below it, so only folders are remembered.
            if (entry.type == "folder")
                skippedFolder = entry.path + "/";
        }
        // Both calls use the connection of the open transaction, so the scan mark goes exactly
        // when the new rows arrive. If the write fails or is interrupted, the mark stays for
        // ProjectIndexer::unfinishedRoot to find.
        if (!saveSetting(QStringLiteral("selectedDirectory"), rows.first().path) ||
            !removeSetting(QString::fromLatin1(ProjectIndex::scanningDirectoryKey)))
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(database.db())));
        return {};
    });
}

QList<FilesManager::NamedPath> FilesManager::includedRows(FileItemType type) const {
    QList<NamedPath> rows;
    if (!database_.db())
        return rows;
    SqliteStatement select(database_.db(), "SELECT name, path FROM files WHERE isIncluded = 1 AND type = ?;");
    if (!select.isPrepared())
        return rows;
    select.bindText(1, type == FileItemType::folder ? "folder" : "file");
    while (select.step() == SQLITE_ROW)
        rows.append({select.textOr(0, QString()), select.textOr(1, QString())});
    return rows;
}

// data_version is only comparable within one connection, which is why the stamp also holds the
// connection's pointer.
FilesManager::ChangeStamp FilesManager::changeStamp() const {
    sqlite3* db = database_.db();
    if (!db)
        return {};
    // A failed read gives -1, which isKnown() rejects. The count reads so until countWrites() has
    // made its table.
    const auto read = [db](const char* sql) -> qint64 {
        SqliteStatement select(db, sql);
        return select.isPrepared() && select.step() == SQLITE_ROW ? select.int64(0) : -1;
    };
    // This connection's writes pass through the counter, other connections' commits move data_version,
    // a dropped or recreated table moves schema_version.
    return {.connection = db,
            .dataVersion = read("PRAGMA data_version;"),
            .schemaVersion = read("PRAGMA schema_version;"),
            .writes = read("SELECT count FROM temp.file_index_writes;")};
}

// A per-connection count of writes to both tables, kept in the connection's temporary schema so that
// nothing is stored: every writer on this connection (the scan, the Files tab, plain SQL) passes through
// the triggers. Each statement stands alone: a table made later gets its triggers at the next check, and
// a dropped table's go with it and come back the same way.
void FilesManager::countWrites() const {
    sqlite3* db = database_.db();
    if (!db)
        return;
    // The insert adds the single counter row only while the table is empty, so calling this again
    // does not set the count back. It must come after the CREATE it depends on.
    QStringList statements{"CREATE TEMP TABLE IF NOT EXISTS file_index_writes (count INTEGER NOT NULL);",
                           "INSERT INTO temp.file_index_writes SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM "
                           "temp.file_index_writes);"};
    for (const char* table : {"files", "file_settings"}) {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            // Makes six triggers, from files_INSERT_counted to file_settings_DELETE_counted. They
            // fire per row: three inserted rows add 3, and a statement that changes no row adds
            // nothing. The counter is named without "temp." because SQLite allows no schema prefix
            // on an UPDATE inside a trigger.
            statements << QStringLiteral(
                              "CREATE TEMP TRIGGER IF NOT EXISTS %1_%2_counted AFTER %2 ON main.%1 "
                              "BEGIN UPDATE file_index_writes SET count = count + 1; END;")
                              .arg(QLatin1String(table), QLatin1String(event));
        }
    }
    for (const QString& statement : statements)
        sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr);
}
