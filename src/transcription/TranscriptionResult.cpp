/*
 * Turns a transcription result into a JSON object and back. Writing leaves out optional fields
 * that have no value, and reading checks the type of each field before it builds anything.
 * Segments are converted by their own type, and one that cannot be read fails the whole result, so
 * a caller gets a complete result or nothing.
 */
#include "transcription/TranscriptionResult.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// A missing key reads as undefined and an explicit null as null; both mean that an optional field
// has no value.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

} // namespace

QJsonObject TranscriptionResult::toJson() const {
    QJsonArray segmentArray;
    for (const TranscriptionSegment& segment : segments)
        segmentArray.append(segment.toJson());
    QJsonObject json{{"text", text},
                     {"segments", segmentArray},
                     {"duration", duration},
                     {"modelUsed", modelUsed},
                     {"processingTime", processingTime}};
    if (confidence)
        json.insert("confidence", double(*confidence));
    if (language)
        json.insert("language", *language);
    return json;
}

std::optional<TranscriptionResult> TranscriptionResult::fromJson(const QJsonObject& json) {
    const QJsonValue text = json.value("text");
    const QJsonValue segments = json.value("segments");
    const QJsonValue duration = json.value("duration");
    const QJsonValue modelUsed = json.value("modelUsed");
    const QJsonValue processingTime = json.value("processingTime");
    const QJsonValue confidence = json.value("confidence");
    const QJsonValue language = json.value("language");
    // isDouble() holds for any JSON number, so a duration written as 3 passes like 3.0, while "3"
    // in quotes is refused.
    if (!text.isString() || !segments.isArray() || !duration.isDouble() || !modelUsed.isString() ||
        !processingTime.isDouble())
        return std::nullopt;
    // Optional fields may be absent, but one present with the wrong type rejects the object
    // instead of being dropped silently.
    if ((!isAbsent(confidence) && !confidence.isDouble()) || (!isAbsent(language) && !language.isString()))
        return std::nullopt;

    TranscriptionResult result;
    result.text = text.toString();
    for (const QJsonValue& item : segments.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        auto segment = TranscriptionSegment::fromJson(item.toObject());
        if (!segment)
            return std::nullopt;
        result.segments.append(*segment);
    }
    if (confidence.isDouble())
        result.confidence = float(confidence.toDouble());
    if (language.isString())
        result.language = language.toString();
    result.duration = duration.toDouble();
    result.modelUsed = modelUsed.toString();
    result.processingTime = processingTime.toDouble();
    return result;
}
