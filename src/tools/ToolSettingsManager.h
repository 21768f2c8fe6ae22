#pragma once

#include "tools/ToolSetting.h"

#include <QHash>
#include <QString>

#include <optional>

class DatabaseManager;
struct sqlite3;

// Reads tool_settings (seeded by DatabaseManager). Nothing is reported: without a connection or table the
// results are empty, so fast mode and return mode read as off.
class ToolSettingsManager {
public:
    explicit ToolSettingsManager(const DatabaseManager& database);

    QHash<QString, ToolSetting> getAllToolSettings() const; // keyed by toolId
    std::optional<ToolSetting> getToolSetting(const QString& toolId) const;

private:
    sqlite3* db_;
};
