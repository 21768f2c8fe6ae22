/*
 * Holds the feature flags of a model, each off until set.
 */
#pragma once

#include <QJsonObject>

#include <optional>

// What a model can do.
struct UnifiedModelCapabilities {
    bool supportsVocabulary = false;
    bool supportsTranslation = false;
    bool supportsMultilingual = false;
    bool supportsAutoDetect = false;
    bool supportsRealTime = false;
    bool supportsDiarization = false;
    bool supportsCoreML = false;

    // Compares new members by itself, whereas toJson, fromJson and qHash list the flags by hand
    // and need each new one added.
    bool operator==(const UnifiedModelCapabilities&) const = default;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelCapabilities> fromJson(const QJsonObject& json);
};

size_t qHash(const UnifiedModelCapabilities& capabilities, size_t seed = 0);
