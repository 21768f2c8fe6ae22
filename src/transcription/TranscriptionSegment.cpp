/*
 * Converts one timed segment to JSON and back, requiring the text and both times and treating the
 * confidence as optional.
 */
#include "transcription/TranscriptionSegment.h"

#include <QJsonValue>

QJsonObject TranscriptionSegment::toJson() const {
    QJsonObject json{{"text", text}, {"startTime", startTime}, {"endTime", endTime}};
    if (confidence)
        json.insert("confidence", double(*confidence));
    return json;
}

std::optional<TranscriptionSegment> TranscriptionSegment::fromJson(const QJsonObject& json) {
    const QJsonValue text = json.value("text");
    const QJsonValue start = json.value("startTime");
    const QJsonValue end = json.value("endTime");
    const QJsonValue confidence = json.value("confidence");
    if (!text.isString() || !start.isDouble() || !end.isDouble())
        return std::nullopt;
    // An undefined or null confidence is accepted and leaves the field empty; any other value that
    // is not a number fails the segment, and with it the result that contains it.
    if (!confidence.isUndefined() && !confidence.isNull() && !confidence.isDouble())
        return std::nullopt;
    TranscriptionSegment segment{text.toString(), start.toDouble(), end.toDouble(), std::nullopt};
    if (confidence.isDouble())
        segment.confidence = float(confidence.toDouble());
    return segment;
}
