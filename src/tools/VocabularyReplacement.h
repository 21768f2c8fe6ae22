#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class UserDefaults;

// One snippet: a spoken or typed input and the text that replaces it.
struct VocabularyReplacement {
    QUuid id = QUuid::createUuid();
    QString input{};
    QString replacement{};

    bool operator==(const VocabularyReplacement&) const = default;

    QJsonObject toJson() const;
    static std::optional<VocabularyReplacement> fromJson(const QJsonObject& json);

    // The whole list, kept under "localVocabularyReplacements"; written back whole after every change.
    static constexpr const char* storageKey = "localVocabularyReplacements";
    static QList<VocabularyReplacement> loadAll(const UserDefaults& defaults);
    static void saveAll(UserDefaults& defaults, const QList<VocabularyReplacement>& replacements);
};
