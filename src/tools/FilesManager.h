#pragma once

#include "storage/DatabaseManager.h"
#include "tools/FileItem.h"
#include "tools/ProjectIndex.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class QDateTime;
struct sqlite3;

// The settings of the project file map (file_settings) and the rows of the mapped folder (files), the
// only writer of both; the schema steps make the tables. Safe from any thread: every call runs its own
// statements on the shared connection.
class FilesManager {
public:
    struct IgnoreSettings {
        bool useGitIgnore = false;
        QStringList customPatterns;
    };

    // Drops the legacy settings keys left by an earlier version.
    explicit FilesManager(DatabaseManager& database);

    DatabaseManager& database() const { return database_; }

    std::optional<QString> getSetting(const QString& key) const;
    bool saveSetting(const QString& key, const QString& value); // upsert on key
    bool removeSetting(const QString& key);                     // true also when there was none

    // A missing "useGitIgnore" row reads false; unreadable patterns read as none.
    IgnoreSettings loadIgnoreSettings() const;
    bool saveIgnoreSettings(bool useGitIgnore, const QStringList& customPatterns);

    bool deleteAllFiles();

    // The new row's item, or nothing when the insert failed.
    std::optional<FileItem> insertFile(const QString& name, const QString& path, FileItemType type,
                                       bool isIncluded);
    // Every row as a forest (FileItems::buildForest); empty when the table cannot be read.
    QList<FileItem> loadAll() const;
    // The rows in table order, without children.
    QList<FileItem> loadFlat() const;
    // True when the statement completed, also for an id that names no row.
    bool updateFile(const QString& id, const QString& name, const QString& path, FileItemType type,
                    bool isIncluded);
    bool deleteFile(const QString& id);

    bool saveSelectedDirectory(const QString& path) { return saveSetting("selectedDirectory", path); }
    std::optional<QString> getSelectedDirectory() const { return getSetting("selectedDirectory"); }
    void migrateSettings();

    // Replaces every row with rows in one transaction, which also stores the first row's path as
    // "selectedDirectory" and drops the mark of an unfinished scan (ProjectIndex::write tells the rules).
    SqlResult replaceFiles(const QList<ProjectIndex::FileRow>& rows, const std::atomic<bool>* cancel);

    struct NamedPath {
        QString name;
        QString path; // as stored
    };
    // The included rows of one type, in table order.
    QList<NamedPath> includedRows(FileItemType type) const;

    // What the connection reports about both tables; equal stamps mean nothing was written to them
    // since. The count of this connection's own writes is known once countWrites() has run.
    struct ChangeStamp {
        sqlite3* connection = nullptr;
        qint64 dataVersion = -1;
        qint64 schemaVersion = -1;
        qint64 writes = -1;
        bool isKnown() const { return connection && dataVersion >= 0 && schemaVersion >= 0 && writes >= 0; }
        bool operator==(const ChangeStamp&) const = default;
    };
    ChangeStamp changeStamp() const;
    void countWrites() const;

    // The form of the stored times: "2025-03-01 14:05:09 +0000", UTC.
    static QString timeText(const QDateTime& time);

private:
    DatabaseManager& database_;
};
