#pragma once

#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

// A list of records kept as one compact JSON array, stored as data under a user-defaults key. Reading is
// all or nothing: a value that does not decode as a whole reads as an empty list.
namespace StoredJsonList {

template <typename T> QList<T> decode(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<T> list;
    for (const QJsonValue& element : document.array()) {
        const auto record = element.isObject() ? T::fromJson(element.toObject()) : std::nullopt;
        if (!record)
            return {};
        list << *record;
    }
    return list;
}

template <typename T> QByteArray encode(const QList<T>& list) {
    QJsonArray array;
    for (const T& record : list)
        array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

template <typename T> QList<T> read(const UserDefaults& defaults, const QString& key) {
    return decode<T>(defaults.dataValue(key));
}

template <typename T> void write(UserDefaults& defaults, const QString& key, const QList<T>& list) {
    defaults.setValue(key, encode(list));
}

} // namespace StoredJsonList
