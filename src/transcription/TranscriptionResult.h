#pragma once

#include "transcription/TranscriptionSegment.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// What one on-device transcription produced.
struct TranscriptionResult {
    QString text;
    std::optional<float> confidence;
    QList<TranscriptionSegment> segments;
    std::optional<QString> language; // a language code; absent when the engine detected it
    double duration = 0.0;           // seconds of audio
    QString modelUsed;               // display name of the model
    double processingTime = 0.0;     // seconds spent recognising

    bool operator==(const TranscriptionResult&) const = default;

    QJsonObject toJson() const;
    static std::optional<TranscriptionResult> fromJson(const QJsonObject& json);
};

Q_DECLARE_METATYPE(TranscriptionResult)
