/*
 * Adds optional numbers by testing for absence before calling the reader, whose required getters
 * would fail the read on a missing key; json must be the object the reader was built from.
 */
#include "core/OptionalJsonFields.h"

namespace OptionalJsonFields {

bool isAbsent(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isUndefined() || value.isNull();
}

std::optional<qint64> integer(JsonReader& read, const QJsonObject& json, const char* key) {
    if (isAbsent(json, key))
        return std::nullopt;
    return read.integer(key);
}

std::optional<double> number(JsonReader& read, const QJsonObject& json, const char* key) {
    if (isAbsent(json, key))
        return std::nullopt;
    return read.number(key);
}

} // namespace OptionalJsonFields
