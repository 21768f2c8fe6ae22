#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One row of tool_settings: an assistant tool or dictation switch with its spoken key.
struct ToolSetting {
    QString id{};
    QString toolId{};
    QString voiceKey{};
    bool isEnabled = false;
    bool includeSources = false;
    QString createdAt{}; // stored text, not parsed
    QString updatedAt{};

    bool operator==(const ToolSetting&) const = default;

    QJsonObject toJson() const;
    static std::optional<ToolSetting> fromJson(const QJsonObject& json);
};
