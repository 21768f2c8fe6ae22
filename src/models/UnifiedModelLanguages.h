#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The languages a model takes; "all" stands for every language it supports.
struct UnifiedModelLanguages {
    QString primaryLanguage;
    QStringList supportedLanguages;

    bool operator==(const UnifiedModelLanguages&) const = default;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelLanguages> fromJson(const QJsonObject& json);
};

size_t qHash(const UnifiedModelLanguages& languages, size_t seed = 0);
