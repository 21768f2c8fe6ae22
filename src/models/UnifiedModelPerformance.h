#pragma once

#include <QJsonObject>

#include <optional>

// A catalogue model's figures; speed and accuracy are scores from 0 to 100.
struct UnifiedModelPerformance {
    int speed = 0;
    int accuracy = 0;
    std::optional<qint64> memoryUsage; // bytes; absent for cloud models
    std::optional<qint64> size;        // bytes of the download; absent for cloud models
    double maxAudioDuration = 0.0;     // seconds; 0 when none is stated
    int contextWindow = 0;
    int rating = 0;

    bool operator==(const UnifiedModelPerformance&) const = default;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelPerformance> fromJson(const QJsonObject& json);
};

size_t qHash(const UnifiedModelPerformance& performance, size_t seed = 0);
