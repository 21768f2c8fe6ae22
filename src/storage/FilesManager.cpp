#include "storage/FilesManager.h"

#include "platform/SharedInstance.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

FilesManager& FilesManager::shared() {
    return SharedInstance<FilesManager>::get("FilesManager");
}

FilesManager::FilesManager(DatabaseManager& database) : database_(database) {}

bool FilesManager::ensureSettingsTable() const {
    if (!database_.db())
        return false;
    SqliteStatement create(database_.db(), "CREATE TABLE IF NOT EXISTS file_settings "
                                           "(key TEXT PRIMARY KEY, value TEXT, updatedAt TEXT);");
    return create.isPrepared() && create.step() == SQLITE_DONE;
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
    return select.textOr(0, QString());
}

bool FilesManager::saveSetting(const QString& key, const QString& value) {
    if (!ensureSettingsTable())
        return false;
    SqliteStatement upsert(
        database_.db(),
        "INSERT INTO file_settings (key, value, updatedAt) VALUES (?, ?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updatedAt = excluded.updatedAt;");
    if (!upsert.isPrepared())
        return false;
    upsert.bindText(1, key);
    upsert.bindText(2, value);
    upsert.bindText(3, QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss +0000"));
    return upsert.step() == SQLITE_DONE;
}

FilesManager::IgnoreSettings FilesManager::loadIgnoreSettings() const {
    IgnoreSettings settings;
    settings.useGitIgnore = getSetting("useGitIgnore") == QStringLiteral("true");
    if (const auto patterns = getSetting("customIgnorePatterns")) {
        const QJsonDocument document = QJsonDocument::fromJson(patterns->toUtf8());
        const QJsonArray array = document.array();
        const bool allStrings = std::ranges::all_of(array, [](const QJsonValue& v) { return v.isString(); });
        if (document.isArray() && allStrings) {
            for (const QJsonValue& value : array)
                settings.customPatterns << value.toString();
        }
    }
    return settings;
}

bool FilesManager::saveIgnoreSettings(bool useGitIgnore, const QStringList& customPatterns) {
    if (!saveSetting("useGitIgnore", useGitIgnore ? "true" : "false"))
        return false;
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(customPatterns)).toJson(QJsonDocument::Compact);
    return saveSetting("customIgnorePatterns", QString::fromUtf8(json));
}

bool FilesManager::deleteAllFiles() {
    if (!database_.db())
        return false;
    SqliteStatement remove(database_.db(), "DELETE FROM files;");
    return remove.isPrepared() && remove.step() == SQLITE_DONE;
}
