/*
 * Builds the default storage settings and converts settings to and from JSON, where toJson and
 * fromJson must use the same five key names.
 */
#include "storage/LocalStorageConfiguration.h"

#include "core/JsonReader.h"
#include "storage/DataFolder.h"

#include <QDir>

// Only the folders are set here; the age and the two switches keep the initial values of the
// struct.
LocalStorageConfiguration LocalStorageConfiguration::defaults() {
    const QDir folder(DataFolder::path());
    return {
        .recordingsDirectory = QUrl::fromLocalFile(folder.filePath("recordings")),
        .modelsDirectory = QUrl::fromLocalFile(folder.filePath("models")),
    };
}

QJsonObject LocalStorageConfiguration::toJson() const {
    return {
        {"recordingsDirectory", JsonWriter::url(recordingsDirectory)},
        {"modelsDirectory", JsonWriter::url(modelsDirectory)},
        {"maxRecordingAge", maxRecordingAge},
        {"autoCleanup", autoCleanup},
        {"saveAudioFiles", saveAudioFiles},
    };
}

// All five fields are read before the single ok() check, so a failed read gives nothing rather
// than a partly filled configuration.
std::optional<LocalStorageConfiguration> LocalStorageConfiguration::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    LocalStorageConfiguration configuration{
        .recordingsDirectory = read.url("recordingsDirectory"),
        .modelsDirectory = read.url("modelsDirectory"),
        .maxRecordingAge = read.number("maxRecordingAge"),
        .autoCleanup = read.boolean("autoCleanup"),
        .saveAudioFiles = read.boolean("saveAudioFiles"),
    };
    if (!read.ok())
        return std::nullopt;
    return configuration;
}
