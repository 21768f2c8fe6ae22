/*
 * Converts the capability flags to and from JSON and hashes them. UnifiedModel stores the object
 * under its "capabilities" key and rejects the whole model when fromJson returns nullopt.
 */
#include "models/UnifiedModelCapabilities.h"

#include "core/JsonReader.h"
#include "core/RecordHash.h"

// Every flag is written, false ones included, because fromJson reads each key as a required one.
QJsonObject UnifiedModelCapabilities::toJson() const {
    return QJsonObject{{"supportsVocabulary", supportsVocabulary},
                       {"supportsTranslation", supportsTranslation},
                       {"supportsMultilingual", supportsMultilingual},
                       {"supportsAutoDetect", supportsAutoDetect},
                       {"supportsRealTime", supportsRealTime},
                       {"supportsDiarization", supportsDiarization},
                       {"supportsCoreML", supportsCoreML}};
}

std::optional<UnifiedModelCapabilities> UnifiedModelCapabilities::fromJson(const QJsonObject& json) {
    JsonReader read(json);
    UnifiedModelCapabilities capabilities{
        .supportsVocabulary = read.boolean("supportsVocabulary"),
        .supportsTranslation = read.boolean("supportsTranslation"),
        .supportsMultilingual = read.boolean("supportsMultilingual"),
        .supportsAutoDetect = read.boolean("supportsAutoDetect"),
        .supportsRealTime = read.boolean("supportsRealTime"),
        .supportsDiarization = read.boolean("supportsDiarization"),
        .supportsCoreML = read.boolean("supportsCoreML"),
    };
    // One check after all seven reads, so a partly filled set of flags is never returned.
    if (!read.ok())
        return std::nullopt;
    return capabilities;
}

// Takes the same seven flags as operator==. Two models with equal capabilities therefore add the
// same value to UnifiedModel's hash.
size_t qHash(const UnifiedModelCapabilities& c, size_t seed) {
    return RecordHash::combine(seed, c.supportsVocabulary, c.supportsTranslation, c.supportsMultilingual,
                               c.supportsAutoDetect, c.supportsRealTime, c.supportsDiarization,
                               c.supportsCoreML);
}
