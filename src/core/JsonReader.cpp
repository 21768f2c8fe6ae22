/*
 * Reads typed fields from one JSON object and remembers failure in a single flag that is never set
 * back. Each getter goes through a type check and returns a placeholder on failure, so a caller
 * can read all fields in a row and test the flag once. The optional getters look for a missing or
 * null key first and otherwise hand over to the required ones. The writing functions produce text
 * that these getters read back.
 */
#include "core/JsonReader.h"

#include "core/StoredValue.h"

#include <QJsonArray>

#include <cmath>

bool JsonReader::isAbsent(const char* key) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    return value.isUndefined() || value.isNull();
}

// The value is returned even when its type is wrong; the callers' conversions then yield an empty
// or zero value. A missing key has the type Undefined and so fails here too.
QJsonValue JsonReader::required(const char* key, QJsonValue::Type type) {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.type() != type)
        ok_ = false;
    return value;
}

QString JsonReader::string(const char* key) {
    return required(key, QJsonValue::String).toString();
}

// A present value of the wrong type gives an empty string, not nullopt, and fails the read.
std::optional<QString> JsonReader::optionalString(const char* key) {
    if (isAbsent(key))
        return std::nullopt;
    return string(key);
}

double JsonReader::number(const char* key) {
    return required(key, QJsonValue::Double).toDouble();
}

qint64 JsonReader::integer(const char* key) {
    const double value = number(key);
    // Doubles hold every whole number exactly only up to 2^53, so larger values are refused along
    // with fractions: 3.0 reads as 3, 3.5 fails.
    if (std::trunc(value) != value || std::abs(value) > 9007199254740992.0) {
        ok_ = false;
        return 0;
    }
    return qint64(value);
}

bool JsonReader::boolean(const char* key) {
    return required(key, QJsonValue::Bool).toBool();
}

QUuid JsonReader::uuid(const char* key) {
    const auto id = StoredValue::parseUuid(string(key));
    if (!id)
        ok_ = false;
    return id.value_or(QUuid());
}

QDateTime JsonReader::date(const char* key) {
    const auto time = StoredValue::parseDate(string(key));
    if (!time)
        ok_ = false;
    return time.value_or(QDateTime());
}

std::optional<QDateTime> JsonReader::optionalDate(const char* key) {
    if (isAbsent(key))
        return std::nullopt;
    return date(key);
}

QUrl JsonReader::url(const char* key) {
    // An empty string makes an invalid URL, so it fails as well.
    const QUrl url(string(key), QUrl::StrictMode);
    if (!url.isValid())
        ok_ = false;
    return url;
}

std::optional<QUrl> JsonReader::optionalUrl(const char* key) {
    if (isAbsent(key))
        return std::nullopt;
    return url(key);
}

QStringList JsonReader::stringList(const char* key) {
    QStringList list;
    for (const QJsonValue& element : required(key, QJsonValue::Array).toArray()) {
        if (!element.isString())
            ok_ = false;
        // A bad element still adds an empty string, so the list is usable only when the read
        // succeeded.
        list << element.toString();
    }
    return list;
}

QJsonObject JsonReader::object(const char* key) {
    return required(key, QJsonValue::Object).toObject();
}

namespace JsonWriter {

void insert(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}

void insert(QJsonObject& object, const char* key, const std::optional<QUrl>& value) {
    if (value)
        object.insert(QLatin1String(key), url(*value));
}

void insert(QJsonObject& object, const char* key, const std::optional<QDateTime>& value) {
    if (value)
        object.insert(QLatin1String(key), date(*value));
}

QString uuid(const QUuid& id) {
    return StoredValue::uuidText(id);
}

QString date(const QDateTime& time) {
    return StoredValue::dateText(time);
}

QString url(const QUrl& url) {
    // Full encoding leaves no raw spaces or other characters that the strict parsing in
    // JsonReader::url would refuse.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace JsonWriter
