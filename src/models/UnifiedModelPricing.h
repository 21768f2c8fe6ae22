/*
 * Holds three independent optional prices that can be compared, hashed and converted to and from
 * JSON.
 */
#pragma once

#include <QJsonObject>

#include <optional>

// What a model costs, in US dollars.
struct UnifiedModelPricing {
    // The local catalogue sets 0.0 here, which stays distinct from an absent price.
    std::optional<double> costPerMinute;
    std::optional<double> inputCostPer1M;
    std::optional<double> outputCostPer1M;

    bool operator==(const UnifiedModelPricing&) const = default;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelPricing> fromJson(const QJsonObject& json);
};

size_t qHash(const UnifiedModelPricing& pricing, size_t seed = 0);
