#pragma once

#include "core/RawValue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// Reads the fields of a record's JSON object. A required key that is missing or has the wrong type marks
// the whole read as failed; optional keys may be missing or null. Callers check ok() at the end.
class JsonReader {
public:
    explicit JsonReader(const QJsonObject& object) : object_(object) {}

    bool ok() const { return ok_; }

    QString string(const char* key);
    std::optional<QString> optionalString(const char* key);
    double number(const char* key);
    qint64 integer(const char* key);
    bool boolean(const char* key);
    QUuid uuid(const char* key);
    QDateTime date(const char* key);
    std::optional<QDateTime> optionalDate(const char* key);
    QUrl url(const char* key);
    std::optional<QUrl> optionalUrl(const char* key);
    QStringList stringList(const char* key);
    QJsonObject object(const char* key);

    template <typename E> E rawValue(const char* key) {
        const auto value = fromJsonRawValue<E>(object_.value(QLatin1String(key)));
        if (!value) {
            ok_ = false;
            return E{};
        }
        return *value;
    }

    template <typename E> std::optional<E> optionalRawValue(const char* key) {
        if (isAbsent(key))
            return std::nullopt;
        return rawValue<E>(key);
    }

private:
    bool isAbsent(const char* key) const;
    QJsonValue required(const char* key, QJsonValue::Type type);

    QJsonObject object_;
    bool ok_ = true;
};

// Writing side of the same conventions: optionals are left out when absent.
namespace JsonWriter {

void insert(QJsonObject& object, const char* key, const std::optional<QString>& value);
void insert(QJsonObject& object, const char* key, const std::optional<QUrl>& value);
void insert(QJsonObject& object, const char* key, const std::optional<QDateTime>& value);
QString uuid(const QUuid& id);
QString date(const QDateTime& time);
QString url(const QUrl& url);

} // namespace JsonWriter
