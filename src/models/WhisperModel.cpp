/*
 * Converts a local model's record to JSON and back. Both directions spell out the same keys, so
 * renaming one means changing it in both. Reading goes through a single JsonReader, whose outcome
 * is checked once after all fields are read.
 */
#include "models/WhisperModel.h"

#include "core/JsonReader.h"

#include <QJsonArray>

QJsonObject WhisperModel::toJson() const {
    QJsonObject json{
        {"id", JsonWriter::uuid(id)},
        {"name", name},
        {"fileName", fileName},
        {"size", size},
        {"downloadURL", downloadURL},
        {"isDownloaded", isDownloaded},
        {"downloadProgress", downloadProgress},
        {"language", language},
        {"modelType", toRawValue(modelType)},
        {"performance", performance.toJson()},
        {"isDefault", isDefault},
        {"isMultilingual", isMultilingual},
        {"supportedLanguages", QJsonArray::fromStringList(supportedLanguages)},
    };
    JsonWriter::insert(json, "coreMLURL", coreMLURL);
    JsonWriter::insert(json, "localPath", localPath);
    JsonWriter::insert(json, "lastUsed", lastUsed);
    // The key is left out when no architecture is set; fromJson reads it as optional to match.
    if (architecture)
        json.insert("architecture", toRawValue(*architecture));
    return json;
}

std::optional<WhisperModel> WhisperModel::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    const auto performance = ModelPerformance::fromJson(read.object("performance"));
    // Designated initialisers have to follow the order in which the struct declares its fields.
    WhisperModel model{
        .id = read.uuid("id"),
        .name = read.string("name"),
        .fileName = read.string("fileName"),
        .size = read.integer("size"),
        .downloadURL = read.string("downloadURL"),
        .coreMLURL = read.optionalString("coreMLURL"),
        .isDownloaded = read.boolean("isDownloaded"),
        .downloadProgress = read.number("downloadProgress"),
        .localPath = read.optionalUrl("localPath"),
        .language = read.string("language"),
        .modelType = read.rawValue<WhisperModelType>("modelType"),
        .performance = performance.value_or(ModelPerformance{}),
        .isDefault = read.boolean("isDefault"),
        .lastUsed = read.optionalDate("lastUsed"),
        .isMultilingual = read.boolean("isMultilingual"),
        .supportedLanguages = read.stringList("supportedLanguages"),
        .architecture = read.optionalRawValue<UnifiedModelArchitecture>("architecture"),
    };
    // A missing performance was replaced by a default above only so that the model could be built;
    // the record is still rejected here, as it is after a failed read.
    if (!read.ok() || !performance)
        return std::nullopt;
    return model;
}
