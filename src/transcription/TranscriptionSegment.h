#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A timed piece of a transcript; times in seconds from the start of the audio.
struct TranscriptionSegment {
    QString text;
    double startTime = 0.0;
    double endTime = 0.0;
    std::optional<float> confidence;

    bool operator==(const TranscriptionSegment&) const = default;

    QJsonObject toJson() const;
    static std::optional<TranscriptionSegment> fromJson(const QJsonObject& json);
};
