#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// Where a local model's file comes from and what it is called in the models folder.
struct UnifiedModelDownload {
    QUuid id;
    QString fileName;
    QString downloadURL;
    std::optional<QString> fallbackURL;
    std::optional<QString> sha256; // 64 lower-case hexadecimal characters

    bool operator==(const UnifiedModelDownload&) const = default;

    QJsonObject toJson() const;
    static std::optional<UnifiedModelDownload> fromJson(const QJsonObject& json);
};

size_t qHash(const UnifiedModelDownload& download, size_t seed = 0);
