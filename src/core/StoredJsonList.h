#pragma once

#include "platform/UserDefaults.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

// A list of records kept as one compact JSON array, stored as data under a user-defaults key. Reading goes
// element by element: a bad element is skipped and logged, so one unreadable entry never empties the list.
namespace StoredJsonList {

template <typename T> struct Decoded {
    QList<T> list;
    bool hadUnreadableParts = false; // a bad element, or a value that is not an array at all
};

template <typename T> Decoded<T> decodeWithReport(const QByteArray& data) {
    Decoded<T> result;
    if (data.isEmpty())
        return result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        qWarning().noquote() << "[StoredJsonList] stored value is not a JSON array; read as empty";
        result.hadUnreadableParts = true;
        return result;
    }
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        const auto record = element.isObject() ? T::fromJson(element.toObject()) : std::nullopt;
        if (!record) {
            qWarning().noquote() << "[StoredJsonList] skipped unreadable element" << i;
            result.hadUnreadableParts = true;
            continue;
        }
        result.list << *record;
    }
    return result;
}

template <typename T> QList<T> decode(const QByteArray& data) {
    return decodeWithReport<T>(data).list;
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

// Where the raw value of key is kept before a save replaces a value that held unreadable parts.
inline QString unreadableKey(const QString& key) {
    return key + QStringLiteral("_unreadable");
}

// Copies the raw stored value aside, unless a copy is already there; true when a copy exists afterwards.
inline bool keepAside(UserDefaults& defaults, const QString& key) {
    const QString aside = unreadableKey(key);
    if (defaults.contains(aside))
        return true;
    if (!defaults.contains(key))
        return false;
    defaults.setValue(aside, defaults.value(key));
    return true;
}

} // namespace StoredJsonList
