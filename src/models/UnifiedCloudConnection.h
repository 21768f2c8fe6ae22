#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// How a cloud model is reached: the provider whose key and address serve it.
struct UnifiedCloudConnection {
    QString providerId; // a ProviderType raw value
    bool requiresAPIKey = true;
    std::optional<QString> endpoint; // full transcription address, when the provider's own is not used

    bool operator==(const UnifiedCloudConnection&) const = default;

    QJsonObject toJson() const;
    static std::optional<UnifiedCloudConnection> fromJson(const QJsonObject& json);
};

size_t qHash(const UnifiedCloudConnection& connection, size_t seed = 0);
