/*
 * Converts prices to and from JSON and hashes them, passing each one through the optional-field
 * helpers because any of the three may be absent.
 */
#include "models/UnifiedModelPricing.h"

#include "core/OptionalJsonFields.h"
#include "core/RecordHash.h"

QJsonObject UnifiedModelPricing::toJson() const {
    QJsonObject json;
    OptionalJsonFields::insert(json, "costPerMinute", costPerMinute);
    OptionalJsonFields::insert(json, "inputCostPer1M", inputCostPer1M);
    OptionalJsonFields::insert(json, "outputCostPer1M", outputCostPer1M);
    return json;
}

// The reader is asked for ok() after all three reads; if it is not ok, the result is no record at
// all, not one with some prices left out.
std::optional<UnifiedModelPricing> UnifiedModelPricing::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    UnifiedModelPricing pricing{
        .costPerMinute = OptionalJsonFields::number(read, json, "costPerMinute"),
        .inputCostPer1M = OptionalJsonFields::number(read, json, "inputCostPer1M"),
        .outputCostPer1M = OptionalJsonFields::number(read, json, "outputCostPer1M"),
    };
    if (!read.ok())
        return std::nullopt;
    return pricing;
}

size_t qHash(const UnifiedModelPricing& p, size_t seed) {
    return RecordHash::combine(seed, p.costPerMinute, p.inputCostPer1M, p.outputCostPer1M);
}
