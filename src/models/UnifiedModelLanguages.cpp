/*
 * Converts a model's languages to and from JSON and hashes them, list entries included.
 */
#include "models/UnifiedModelLanguages.h"

#include "core/JsonReader.h"
#include "core/RecordHash.h"

#include <QJsonArray>

QJsonObject UnifiedModelLanguages::toJson() const {
    return QJsonObject{{"primaryLanguage", primaryLanguage},
                       {"supportedLanguages", QJsonArray::fromStringList(supportedLanguages)}};
}

std::optional<UnifiedModelLanguages> UnifiedModelLanguages::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    UnifiedModelLanguages languages{
        .primaryLanguage = read.string("primaryLanguage"),
        .supportedLanguages = read.stringList("supportedLanguages"),
    };
    // An unreadable list fails the whole record, so the caller never gets a primary language
    // alone.
    if (!read.ok())
        return std::nullopt;
    return languages;
}

size_t qHash(const UnifiedModelLanguages& l, size_t seed) {
    // The length goes in first, then each entry is folded into the running seed, so equal lists
    // give equal hashes.
    seed = RecordHash::combine(seed, l.primaryLanguage, l.supportedLanguages.size());
    for (const QString& language : l.supportedLanguages)
        seed = RecordHash::combine(seed, language);
    return seed;
}
