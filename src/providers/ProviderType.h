#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The services for which the user can store an API key. The raw value is the provider's identifier
// everywhere: in the key vault, in settings keys built from it and in stored selections.
class ProviderType {
public:
    enum Value { openAI, groq, perplexity, deepgram, elevenLabs, mistral, openRouter, custom };

    // Where a never-configured custom provider points: a local OpenAI-compatible server.
    static constexpr auto customBaseURLKey = "customProvider.baseURL";
    static constexpr auto defaultCustomBaseURL = "http://localhost:11434/v1";

    constexpr ProviderType(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Exact, case-sensitive match against the raw values.
    static std::optional<ProviderType> fromRawValue(const QString& raw);
    QString toRawValue() const;

    static const QList<ProviderType>& allCases(); // in the order lists show them

    // The default base address without a trailing slash. The custom provider's comes from the user's
    // setting at every call, exactly as stored.
    QString baseURL() const;

    QJsonValue toJson() const { return toRawValue(); }
    static std::optional<ProviderType> fromJson(const QJsonValue& json);

    bool operator==(const ProviderType&) const = default;

private:
    Value value_;
};

inline size_t qHash(ProviderType type, size_t seed = 0) {
    return qHash(type.toRawValue(), seed);
}
