/*
 * Converts a cloud connection to and from JSON and hashes it for use as a key in Qt's hash
 * containers.
 */
#include "models/UnifiedCloudConnection.h"

#include "core/JsonReader.h"
#include "core/RecordHash.h"

QJsonObject UnifiedCloudConnection::toJson() const {
    QJsonObject json{{"providerId", providerId}, {"requiresAPIKey", requiresAPIKey}};
    JsonWriter::insert(json, "endpoint", endpoint);
    return json;
}

std::optional<UnifiedCloudConnection> UnifiedCloudConnection::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    UnifiedCloudConnection connection{
        .providerId = read.string("providerId"),
        .requiresAPIKey = read.boolean("requiresAPIKey"),
        .endpoint = read.optionalString("endpoint"),
    };
    // Checked once after all reads, so a half-read connection is never returned.
    if (!read.ok())
        return std::nullopt;
    return connection;
}

// Covers the same three fields as operator==, so equal connections hash alike.
size_t qHash(const UnifiedCloudConnection& c, size_t seed) {
    return RecordHash::combine(seed, c.providerId, c.requiresAPIKey, c.endpoint);
}
