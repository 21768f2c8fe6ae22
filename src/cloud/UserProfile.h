#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The account profile as the account server sends it (snake-case keys).
struct UserProfile {
    QString userId;
    QString username;
    QString email;
    std::optional<QString> avatarUrl;
    std::optional<qint64> lifetimeWordCount;

    // Optional members are left out when absent.
    QJsonObject toJson() const;
    // user_id, username and email are required; other members are ignored.
    static std::optional<UserProfile> fromJson(const QJsonObject& json);

    bool operator==(const UserProfile&) const = default;
};
