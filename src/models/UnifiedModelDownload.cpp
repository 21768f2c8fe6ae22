/*
 * Converts a download record to and from JSON and hashes all five of its fields.
 */
#include "models/UnifiedModelDownload.h"

#include "core/JsonReader.h"
#include "core/RecordHash.h"

QJsonObject UnifiedModelDownload::toJson() const {
    QJsonObject json{{"id", JsonWriter::uuid(id)}, {"fileName", fileName}, {"downloadURL", downloadURL}};
    // The fallback address and checksum are optional, and fromJson reads them back with
    // optionalString. A record without them is still valid, while a missing id, fileName or
    // downloadURL is not.
    JsonWriter::insert(json, "fallbackURL", fallbackURL);
    JsonWriter::insert(json, "sha256", sha256);
    return json;
}

std::optional<UnifiedModelDownload> UnifiedModelDownload::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    UnifiedModelDownload download{
        .id = read.uuid("id"),
        .fileName = read.string("fileName"),
        .downloadURL = read.string("downloadURL"),
        .fallbackURL = read.optionalString("fallbackURL"),
        .sha256 = read.optionalString("sha256"),
    };
    if (!read.ok())
        return std::nullopt;
    return download;
}

size_t qHash(const UnifiedModelDownload& d, size_t seed) {
    return RecordHash::combine(seed, d.id, d.fileName, d.downloadURL, d.fallbackURL, d.sha256);
}
