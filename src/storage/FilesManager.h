#pragma once

#include "storage/FileItem.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class QDateTime;

class DatabaseManager;

// The settings of the project file map (file_settings, made on first use) and the rows of the mapped
// folder (files). Safe from any thread: every call runs its own statements on the shared connection.
class FilesManager {
public:
    struct IgnoreSettings {
        bool useGitIgnore = false;
        QStringList customPatterns;
    };

    static FilesManager& shared();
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

    bool createSettingsTable();
    bool saveSelectedDirectory(const QString& path) { return saveSetting("selectedDirectory", path); }
    std::optional<QString> getSelectedDirectory() const { return getSetting("selectedDirectory"); }
    void migrateSettings();

    // The form of the stored times: "2025-03-01 14:05:09 +0000", UTC.
    static QString timeText(const QDateTime& time);

private:
    bool ensureSettingsTable() const;

    DatabaseManager& database_;
    mutable std::atomic<bool> settingsTableReady_ = false;
};
