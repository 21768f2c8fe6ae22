#pragma once

#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <optional>

// A list of records kept as one compact JSON array, stored as data under a user-defaults key. Reading goes
// element by element: a bad element is skipped and logged, so one unreadable entry never empties the list.
namespace StoredJsonList {

// The entry's stored "id", or a new one when it has none or one that does not read as an id: the entry is
// the user's all the same, so the editor shows it (and can then delete it) and the next save stores the
// new id.
inline QUuid idOrNew(const QJsonObject& json) {
    const QUuid stored = QUuid::fromString(json.value(QLatin1String("id")).toString());
    return stored.isNull() ? QUuid::createUuid() : stored;
}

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

// A stored JSON array of strings, read element by element in the same way.
inline Decoded<QString> decodeStrings(const QByteArray& data) {
    Decoded<QString> result;
    if (data.isEmpty())
        return result;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    result.hadUnreadableParts = !document.isArray();
    for (const QJsonValue& element : document.array()) {
        if (element.isString())
            result.list << element.toString();
        else
            result.hadUnreadableParts = true;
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

// Copies the raw stored value of key aside before a save replaces a value that held unreadable parts,
// under its own dated key that no earlier copy holds, so a second unreadable value never overwrites the
// first; the key it went under, or none when nothing was stored.
inline std::optional<QString> keepAside(UserDefaults& defaults, const QString& key) {
    if (!defaults.contains(key))
        return std::nullopt;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss"));
    QString aside = key + QStringLiteral("_unreadable_") + stamp;
    for (int n = 2; defaults.contains(aside); ++n)
        aside = key + QStringLiteral("_unreadable_") + stamp + QLatin1Char('-') + QString::number(n);
    defaults.setValue(aside, defaults.value(key));
    return aside;
}

// Reads a stored list of strings; when parts of it cannot be read, the raw value is kept aside first and
// save (the owner's own way of storing the list) then stores the readable strings in its place, so the
// next start reads the list clean.
template <typename Save>
QStringList readStringsKeepingAside(UserDefaults& defaults, const QString& key, Save&& save) {
    const Decoded<QString> decoded = decodeStrings(defaults.dataValue(key));
    if (decoded.hadUnreadableParts) {
        if (const auto aside = keepAside(defaults, key)) {
            qWarning().noquote() << "[StoredJsonList] unreadable parts of" << key << "were kept as" << *aside
                                 << "in" << defaults.filePath();
            save(decoded.list);
        }
    }
    return decoded.list;
}

} // namespace StoredJsonList
