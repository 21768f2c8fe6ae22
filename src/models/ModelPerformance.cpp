/*
 * Converts a model's figures to and from the JSON object that is stored, with the same four keys
 * in both directions.
 */
#include "models/ModelPerformance.h"

#include "core/JsonReader.h"

QJsonObject ModelPerformance::toJson() const {
    return {
        {"speed", speed},
        {"accuracy", accuracy},
        {"memoryUsage", memoryUsage},
        {"supportsCoreML", supportsCoreML},
    };
}

// A missing key gives nullopt and does not fall back to the member's default, such as 1.0 for
// speed.
std::optional<ModelPerformance> ModelPerformance::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    ModelPerformance performance{
        .speed = read.number("speed"),
        .accuracy = read.number("accuracy"),
        .memoryUsage = read.integer("memoryUsage"),
        .supportsCoreML = read.boolean("supportsCoreML"),
    };
    if (!read.ok())
        return std::nullopt;
    return performance;
}
