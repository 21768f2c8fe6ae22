#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class UserDefaults;

// One word or phrase of the custom dictionary that biases recognition.
struct DictionaryWord {
    QUuid id = QUuid::createUuid();
    QString word{};

    bool operator==(const DictionaryWord&) const = default;

    QJsonObject toJson() const;
    static std::optional<DictionaryWord> fromJson(const QJsonObject& json);

    // The whole list, kept under "localDictionaryWords"; editors write it back whole after every change.
    static constexpr const char* storageKey = "localDictionaryWords";
    static QList<DictionaryWord> loadAll(const UserDefaults& defaults);
    static void saveAll(UserDefaults& defaults, const QList<DictionaryWord>& words);
};
