/*
 * Reads and writes two SQLite tables over the shared connection: file_settings, a store of texts
 * by key, and files, one row for each mapped file or folder. A call prepares a statement, binds
 * its values by position and steps it; trouble comes back as false, nothing, an empty list or
 * default settings. getSetting, saveSetting and removeSetting pass through ensureSettingsTable,
 * which makes their table on first use, while files is not made here and has to exist already, or
 * preparing fails. The only state kept beside the database is settingsTableReady_.
 */
#include "storage/FilesManager.h"

#include "platform/SharedInstance.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

FilesManager& FilesManager::shared() {
    return SharedInstance<FilesManager>::get("FilesManager");
}

FilesManager::FilesManager(DatabaseManager& database) : database_(database) {
    migrateSettings();
}

// The offset in the format is literal text, so the time must be turned to UTC first: 15:05:09 at
// one hour ahead of UTC is written as "14:05:09 +0000".
QString FilesManager::timeText(const QDateTime& time) {
    return time.toUTC().toString("yyyy-MM-dd HH:mm:ss +0000");
}

// Two threads may both find the flag unset and both run the statement; IF NOT EXISTS makes the
// second run do nothing. The flag is set only on success, so a failed attempt is repeated by the
// next call.
bool FilesManager::ensureSettingsTable() const {
    if (settingsTableReady_.load())
        return true;
    if (!database_.db())
        return false;
    SqliteStatement create(database_.db(), "CREATE TABLE IF NOT EXISTS file_settings "
                                           "(key TEXT PRIMARY KEY, value TEXT, updatedAt TEXT);");
    const bool made = create.isPrepared() && create.step() == SQLITE_DONE;
    if (made)
        settingsTableReady_.store(true);
    return made;
}

bool FilesManager::createSettingsTable() {
    return ensureSettingsTable();
}

// Does not go through ensureSettingsTable, so constructing the manager never creates the table.
void FilesManager::migrateSettings() {
    if (!database_.db())
        return;
    for (const char* key : {"includeFileVoiceKey", "autoAppendFileContents"}) {
        SqliteStatement count(database_.db(), "SELECT COUNT(*) FROM file_settings WHERE key = ?;");
        if (!count.isPrepared())
            return; // no table yet: nothing to migrate
        count.bindText(1, QString::fromLatin1(key));
        // COUNT(*) gives a row even when nothing matches, so a missing key shows as a zero count.
        // The DELETE runs only for a key that is there, which keeps an ordinary start free of
        // writes.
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
    // One clock reading serves both columns and the returned item, so createdAt equals updatedAt
    // in a new row. The stored texts hold whole seconds, while the item keeps the milliseconds.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The id is made here, not by the database: an upper-case UUID without braces, which
    // updateFile and deleteFile later match exactly.
    FileItem item{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                  .name = name,
                  .path = path,
                  .type = type,
                  .isIncluded = isIncluded,
                  .children = {},
                  .createdAt = now,
                  .updatedAt = now};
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
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Result columns count from 0, unlike the bound values, which count from 1. Any type text
    // other than "file", NULL included, reads as a folder, and only a stored 1 counts as included.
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

QList<FileItem> FilesManager::loadAll() const {
    return FileItems::buildForest(loadFlat());
}

// Replaces all four values at once, so a caller changing one must pass the others as they are. The
// id and createdAt stay, and updatedAt becomes the current time.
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

// The row is matched by id alone: deleting a folder's row does not select the rows of what lies
// below it.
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
    if (!ensureSettingsTable())
        return std::nullopt;
    SqliteStatement select(database_.db(), "SELECT value FROM file_settings WHERE key = ?;");
    if (!select.isPrepared())
        return std::nullopt;
    select.bindText(1, key);
    if (select.step() != SQLITE_ROW)
        return std::nullopt;
    // A row whose value is NULL gives an empty text, which keeps it apart from a key that has no
    // row.
    return select.textOr(0, QString());
}

bool FilesManager::saveSetting(const QString& key, const QString& value) {
    if (!ensureSettingsTable())
        return false;
    // ON CONFLICT(key) relies on key being the primary key. An existing row is changed in place,
    // and "excluded" names the values that this insert tried to write.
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
    if (!ensureSettingsTable())
        return false;
    SqliteStatement remove(database_.db(), "DELETE FROM file_settings WHERE key = ?;");
    if (!remove.isPrepared())
        return false;
    remove.bindText(1, key);
    return remove.step() == SQLITE_DONE;
}

FilesManager::IgnoreSettings FilesManager::loadIgnoreSettings() const {
    IgnoreSettings settings;
    // A missing setting compares unequal to any text, so only the exact text "true" turns the
    // switch on.
    settings.useGitIgnore = getSetting("useGitIgnore") == QStringLiteral("true");
    if (const auto patterns = getSetting("customIgnorePatterns")) {
        const QJsonDocument document = QJsonDocument::fromJson(patterns->toUtf8());
        const QJsonArray array = document.array();
        // The patterns are taken all or none: ["*.log", 3] yields no patterns at all, not just the
        // first. Broken JSON gives an empty array, which passes this test but adds nothing.
        const bool allStrings = std::ranges::all_of(array, [](const QJsonValue& v) { return v.isString(); });
        if (document.isArray() && allStrings) {
            for (const QJsonValue& value : array)
                settings.customPatterns << value.toString();
        }
    }
    return settings;
}

bool FilesManager::saveIgnoreSettings(bool useGitIgnore, const QStringList& customPatterns) {
    // The result is kept instead of returned at once, so the patterns are still written when the
    // switch could not be. The two writes are separate statements, and false can mean that one of
    // them was stored.
    const bool switchSaved = saveSetting("useGitIgnore", useGitIgnore ? "true" : "false");
    // Slashes are written escaped, as JSON allows; only strings hold them, so the plain replace is exact.
    const QString json = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(customPatterns)).toJson(QJsonDocument::Compact));
    // The pattern "build/x" is stored as ["build\/x"]; the JSON parser in loadIgnoreSettings turns
    // it back into "build/x".
    const bool patternsSaved =
        saveSetting("customIgnorePatterns", QString(json).replace(u'/', QStringLiteral("\\/")));
    return switchSaved && patternsSaved;
}

// Clears only the file rows; file_settings, with the selected directory and the ignore patterns,
// stays.
bool FilesManager::deleteAllFiles() {
    if (!database_.db())
        return false;
    SqliteStatement remove(database_.db(), "DELETE FROM files;");
    return remove.isPrepared() && remove.step() == SQLITE_DONE;
}
