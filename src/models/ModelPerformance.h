#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// A speech model's figures. Its compact JSON is the stored form of local_whisper_models.performance_data.
struct ModelPerformance {
    double speed = 1.0;     // relative, higher is faster
    double accuracy = 0.9;  // 0.0 to 1.0
    qint64 memoryUsage = 0; // bytes
    bool supportsCoreML = true;

    bool operator==(const ModelPerformance&) const = default;

    QJsonObject toJson() const;
    static std::optional<ModelPerformance> fromJson(const QJsonObject& json); // all four keys required
};
