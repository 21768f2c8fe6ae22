/*
 * Converts a model's figures to and from a JSON object and hashes them. Five figures are plain
 * numbers under fixed keys, while memory use and size go through the optional-field helpers in
 * both directions, so toJson and fromJson must keep the same keys.
 */
#include "models/UnifiedModelPerformance.h"

#include "core/OptionalJsonFields.h"
#include "core/RecordHash.h"

QJsonObject UnifiedModelPerformance::toJson() const {
    QJsonObject json{{"speed", speed},
                     {"accuracy", accuracy},
                     {"maxAudioDuration", maxAudioDuration},
                     {"contextWindow", contextWindow},
                     {"rating", rating}};
    OptionalJsonFields::insert(json, "memoryUsage", memoryUsage);
    OptionalJsonFields::insert(json, "size", size);
    return json;
}

// Required and optional fields share one reader, whose ok() decides once, after the last read,
// whether the caller gets the whole record or nothing.
std::optional<UnifiedModelPerformance> UnifiedModelPerformance::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    UnifiedModelPerformance performance{
        .speed = int(read.integer("speed")),
        .accuracy = int(read.integer("accuracy")),
        .memoryUsage = OptionalJsonFields::integer(read, json, "memoryUsage"),
        .size = OptionalJsonFields::integer(read, json, "size"),
        .maxAudioDuration = read.number("maxAudioDuration"),
        .contextWindow = int(read.integer("contextWindow")),
        .rating = int(read.integer("rating")),
    };
    if (!read.ok())
        return std::nullopt;
    return performance;
}

// Covers the same seven fields that the defaulted comparison uses, so equal records hash equally
// for the same seed.
size_t qHash(const UnifiedModelPerformance& p, size_t seed) {
    return RecordHash::combine(seed, p.speed, p.accuracy, p.memoryUsage, p.size, p.maxAudioDuration,
                               p.contextWindow, p.rating);
}
