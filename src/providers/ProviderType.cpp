/*
 * Maps each provider to its stored identifier and base address, and identifiers back to providers.
 * The reverse lookup searches allCases() through toRawValue(), so the two directions cannot
 * disagree for a listed provider. Only the custom provider's address depends on outside state, the
 * shared user settings.
 */
#include "providers/ProviderType.h"

#include "platform/UserDefaults.h"

// An empty or unknown string gives nullopt, since no listed provider has an empty raw value.
std::optional<ProviderType> ProviderType::fromRawValue(const QString& raw) {
    for (ProviderType type : allCases()) {
        if (type.toRawValue() == raw)
            return type;
    }
    return std::nullopt;
}

QString ProviderType::toRawValue() const {
    switch (value_) {
    case openAI:
        return QStringLiteral("openai");
    case groq:
        return QStringLiteral("groq");
    case perplexity:
        return QStringLiteral("perplexity");
    case deepgram:
        return QStringLiteral("deepgram");
    case elevenLabs:
        return QStringLiteral("elevenlabs");
    case mistral:
        return QStringLiteral("mistral");
    case openRouter:
        return QStringLiteral("openrouter");
    case custom:
        return QStringLiteral("custom");
    }
    // Reached only if value_ holds none of the enumerators.
    return {};
}

// A new enumerator must be added here as well, or fromRawValue will not recognise its identifier.
const QList<ProviderType>& ProviderType::allCases() {
    static const QList<ProviderType> cases{openAI,     groq,    perplexity, deepgram,
                                           elevenLabs, mistral, openRouter, custom};
    return cases;
}

QString ProviderType::baseURL() const {
    switch (value_) {
    case openAI:
        return QStringLiteral("https://api.openai.com/v1");
    case groq:
        return QStringLiteral("https://api.groq.com/openai/v1");
    case perplexity:
        return QStringLiteral("https://api.perplexity.ai");
    case deepgram:
        return QStringLiteral("https://api.deepgram.com/v1");
    case elevenLabs:
        return QStringLiteral("https://api.elevenlabs.io/v1");
    case mistral:
        return QStringLiteral("https://api.mistral.ai/v1");
    case openRouter:
        return QStringLiteral("https://openrouter.ai/api/v1");
    case custom: {
        UserDefaults& defaults = UserDefaults::shared();
        // Tests for presence, not emptiness: a stored empty string is returned as it is, and only
        // a missing setting yields the default.
        if (!defaults.contains(customBaseURLKey))
            return QString::fromLatin1(defaultCustomBaseURL);
        return defaults.stringValue(customBaseURLKey);
    }
    }
    return {};
}

// Null, missing and numeric values give nullopt, just like an unknown name.
std::optional<ProviderType> ProviderType::fromJson(const QJsonValue& json) {
    if (!json.isString())
        return std::nullopt;
    return fromRawValue(json.toString());
}
