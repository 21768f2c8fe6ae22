#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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
    explicit FilesManager(DatabaseManager& database);

    DatabaseManager& database() const { return database_; }

    std::optional<QString> getSetting(const QString& key) const;
    bool saveSetting(const QString& key, const QString& value); // upsert on key

    // A missing "useGitIgnore" row reads false; unreadable patterns read as none.
    IgnoreSettings loadIgnoreSettings() const;
    bool saveIgnoreSettings(bool useGitIgnore, const QStringList& customPatterns);

    bool deleteAllFiles();

private:
    bool ensureSettingsTable() const;

    DatabaseManager& database_;
};
