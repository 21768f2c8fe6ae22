#pragma once

#include <QJsonObject>
#include <QUrl>

#include <optional>

// Where recordings and models live and how long recordings are kept.
struct LocalStorageConfiguration {
    QUrl recordingsDirectory{};         // file URL, by default ~/.corvellan/recordings
    QUrl modelsDirectory{};             // file URL, by default ~/.corvellan/models
    double maxRecordingAge = 2592000.0; // seconds (30 days)
    bool autoCleanup = true;
    bool saveAudioFiles = true;

    static LocalStorageConfiguration defaults();

    bool operator==(const LocalStorageConfiguration&) const = default;

    QJsonObject toJson() const;
    static std::optional<LocalStorageConfiguration> fromJson(const QJsonObject& json);
};
