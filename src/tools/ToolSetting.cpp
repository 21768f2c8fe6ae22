/*
 * Converts a tool setting to and from a JSON object, using the same seven keys both ways.
 */
#include "tools/ToolSetting.h"

#include "core/JsonReader.h"

QJsonObject ToolSetting::toJson() const {
    return {
        {"id", id},
        {"toolId", toolId},
        {"voiceKey", voiceKey},
        {"isEnabled", isEnabled},
        {"includeSources", includeSources},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
    };
}

std::optional<ToolSetting> ToolSetting::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    ToolSetting setting{
        .id = read.string("id"),
        .toolId = read.string("toolId"),
        .voiceKey = read.string("voiceKey"),
        .isEnabled = read.boolean("isEnabled"),
        .includeSources = read.boolean("includeSources"),
        .createdAt = read.string("createdAt"),
        .updatedAt = read.string("updatedAt"),
    };
    // Checked once after all the reads: one field the reader rejects makes the whole result
    // nullopt, so callers do not get a half-filled setting.
    if (!read.ok())
        return std::nullopt;
    return setting;
}
