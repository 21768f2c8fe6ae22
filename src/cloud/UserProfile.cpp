/*
 * Converts the account profile to and from JSON, rejecting the whole profile if a known member has
 * the wrong type.
 */
#include "cloud/UserProfile.h"

#include <cmath>

QJsonObject UserProfile::toJson() const {
    QJsonObject json{{"user_id", userId}, {"username", username}, {"email", email}};
    if (avatarUrl)
        json.insert("avatar_url", *avatarUrl);
    if (lifetimeWordCount)
        json.insert("lifetime_word_count", *lifetimeWordCount);
    return json;
}

std::optional<UserProfile> UserProfile::fromJson(const QJsonObject& json) {
    // Only the type is checked here, so empty strings are accepted.
    for (const char* key : {"user_id", "username", "email"}) {
        if (!json.value(QLatin1String(key)).isString())
            return std::nullopt;
    }
    UserProfile profile{json.value("user_id").toString(), json.value("username").toString(),
                        json.value("email").toString(), std::nullopt, std::nullopt};
    const QJsonValue avatar = json.value("avatar_url");
    if (avatar.isString())
        profile.avatarUrl = avatar.toString();
    else if (!avatar.isUndefined() && !avatar.isNull())
        return std::nullopt;
    const QJsonValue words = json.value("lifetime_word_count");
    // Only whole numbers pass, so 12.5 rejects the profile. The bound lies below 2^53, up to which
    // a double holds each integer exactly, so the cast to qint64 neither overflows nor rounds.
    if (words.isDouble() && words.toDouble() == std::floor(words.toDouble()) &&
        std::abs(words.toDouble()) < 9e15)
        profile.lifetimeWordCount = qint64(words.toDouble());
    else if (!words.isUndefined() && !words.isNull())
        return std::nullopt;
    return profile;
}
