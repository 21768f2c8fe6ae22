/*
 * Reads tool settings from the database, all at once or by tool id, through one shared column list
 * and one row converter.
 */
#include "tools/ToolSettingsManager.h"

#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

namespace {

// The column order must match the indexes in toolSettingFromRow(). As a macro it joins with the
// literal that follows it.
#define TOOL_SETTING_QUERY                                                                                   \
    "SELECT id, tool_id, voice_key, is_enabled, include_sources, created_at, updated_at FROM tool_settings"

// Only a stored 1 counts as true; a 2 would read as false.
ToolSetting toolSettingFromRow(const SqliteStatement& row) {
    return {
        .id = row.textOr(0, ""),
        .toolId = row.textOr(1, ""),
        .voiceKey = row.textOr(2, ""),
        .isEnabled = row.int64(3) == 1,
        .includeSources = row.int64(4) == 1,
        .createdAt = row.textOr(5, ""),
        .updatedAt = row.textOr(6, ""),
    };
}

} // namespace

ToolSettingsManager::ToolSettingsManager(const DatabaseManager& database) : db_(database.db()) {}

QHash<QString, ToolSetting> ToolSettingsManager::getAllToolSettings() const {
    QHash<QString, ToolSetting> settings;
    SqliteStatement query(db_, TOOL_SETTING_QUERY ";");
    while (query.step() == SQLITE_ROW) {
        ToolSetting setting = toolSettingFromRow(query);
        // Should two rows share a tool id, the later one replaces the earlier.
        settings.insert(setting.toolId, setting);
    }
    return settings;
}

std::optional<ToolSetting> ToolSettingsManager::getToolSetting(const QString& toolId) const {
    SqliteStatement query(db_, TOOL_SETTING_QUERY " WHERE tool_id = ?;");
    if (!query.isPrepared())
        return std::nullopt;
    query.bindText(1, toolId);
    // An unknown id and a failed step both end here.
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return toolSettingFromRow(query);
}
