#pragma once

#include "core/JsonReader.h"

#include <QJsonObject>

#include <optional>

// Optional number and object fields on top of JsonReader: a missing key or null gives nothing, a value of
// the wrong type fails the read.
namespace OptionalJsonFields {

bool isAbsent(const QJsonObject& json, const char* key);
std::optional<qint64> integer(JsonReader& read, const QJsonObject& json, const char* key);
std::optional<double> number(JsonReader& read, const QJsonObject& json, const char* key);

// Decodes a nested record with Record::fromJson; a present value that does not decode fails the read.
template <typename Record>
std::optional<Record> record(JsonReader& read, const QJsonObject& json, const char* key, bool& ok) {
    if (isAbsent(json, key))
        return std::nullopt;
    auto value = Record::fromJson(read.object(key));
    if (!value)
        ok = false;
    return value;
}

template <typename Number>
void insert(QJsonObject& json, const char* key, const std::optional<Number>& value) {
    if (value)
        json.insert(QLatin1String(key), double(*value));
}

} // namespace OptionalJsonFields
