/*
 * Maps a provider to what the user sees of it: name, symbol, description and the link for getting
 * a key. The functions keep no state and can be called in any order; only keyPageLabel() builds on
 * another, displayName(). The tables are switches without a default label, so a compiler that
 * warns about unhandled enum values can point out a provider that was added without an entry.
 */
#include "providers/ProviderPresentation.h"

namespace ProviderPresentation {

QString displayName(ProviderType provider) {
    switch (provider) {
    case ProviderType::openAI:
        return QStringLiteral("OpenAI");
    case ProviderType::groq:
        return QStringLiteral("Groq");
    case ProviderType::perplexity:
        return QStringLiteral("Perplexity");
    case ProviderType::deepgram:
        return QStringLiteral("Deepgram");
    case ProviderType::elevenLabs:
        return QStringLiteral("ElevenLabs");
    case ProviderType::mistral:
        return QStringLiteral("Mistral");
    case ProviderType::openRouter:
        return QStringLiteral("OpenRouter");
    case ProviderType::custom:
        return QStringLiteral("Custom");
    }
    // Reached only by a value with no case above. keyPageLabel() would then end after "Get API Key
    // for ".
    return {};
}

// Several providers may share a symbol: Groq, Deepgram and ElevenLabs all give "waveform". The
// result therefore cannot serve to tell providers apart.
QString symbolName(ProviderType provider) {
    switch (provider) {
    case ProviderType::openAI:
        return QStringLiteral("sparkles.2");
    case ProviderType::groq:
    case ProviderType::deepgram:
    case ProviderType::elevenLabs:
        return QStringLiteral("waveform");
    case ProviderType::perplexity:
        return QStringLiteral("network");
    case ProviderType::mistral:
        return QStringLiteral("waveform.badge.magnifyingglass");
    case ProviderType::openRouter:
        return QStringLiteral("arrow.triangle.branch");
    case ProviderType::custom:
        return QStringLiteral("server.rack");
    }
    return {};
}

// Model names and the price are fixed text, not read from the settings, so they have to be updated
// by hand here.
QString description(ProviderType provider) {
    switch (provider) {
    case ProviderType::openAI:
        return QStringLiteral(
            "Access GPT-5, GPT-4o and other advanced models for reasoning and general tasks.");
    case ProviderType::groq:
        return QStringLiteral("Ultra-fast inference speed, ideal for real-time transcription and chat.");
    case ProviderType::perplexity:
        return QStringLiteral("Real-time web search capabilities and up-to-date information.");
    case ProviderType::deepgram:
        return QStringLiteral("Specialized speech-to-text models with high accuracy and low cost.");
    case ProviderType::elevenLabs:
        return QStringLiteral("Generate lifelike speech from text using advanced AI voice models.");
    case ProviderType::mistral:
        // The dash lies outside ASCII and takes three bytes in UTF-8. Decoding as Latin-1 would
        // show three wrong characters in its place. This relies on the compiler storing narrow
        // strings as UTF-8.
        return QString::fromUtf8(
            "Fast, affordable multilingual transcription via Voxtral \u2014 cheapest cloud "
            "option at $0.001/min.");
    case ProviderType::openRouter:
        return QString::fromUtf8(
            "One API key for hundreds of models \u2014 Claude, Llama, Gemini, DeepSeek, Qwen "
            "and more via OpenRouter.");
    case ProviderType::custom:
        return QStringLiteral(
            "Connect any OpenAI-compatible API endpoint (Ollama, LM Studio, Together AI, etc.).");
    }
    return {};
}

QUrl keyPageURL(ProviderType provider) {
    switch (provider) {
    case ProviderType::openAI:
        return QUrl(QStringLiteral("https://platform.openai.com/api-keys"));
    case ProviderType::groq:
        return QUrl(QStringLiteral("https://console.groq.com/keys"));
    case ProviderType::perplexity:
        return QUrl(QStringLiteral("https://www.perplexity.ai/settings/api"));
    case ProviderType::deepgram:
        return QUrl(QStringLiteral("https://console.deepgram.com"));
    case ProviderType::elevenLabs:
        return QUrl(QStringLiteral("https://elevenlabs.io/app/voice-lab"));
    case ProviderType::mistral:
        return QUrl(QStringLiteral("https://console.mistral.ai/api-keys"));
    case ProviderType::openRouter:
        return QUrl(QStringLiteral("https://openrouter.ai/keys"));
    case ProviderType::custom:
        return QUrl(QStringLiteral("https://github.com/ollama/ollama/blob/main/docs/openai.md"));
    }
    // An empty QUrl is not valid, so a caller can tell a missing page with isValid().
    return {};
}

QString keyPageLabel(ProviderType provider) {
    // A custom endpoint can be any compatible server, so no single page hands out its key and the
    // usual wording would mislead. The others get their name appended, as in "Get API Key for
    // Groq".
    if (ProviderType::Value(provider) == ProviderType::custom)
        return QStringLiteral("Custom provider setup guide");
    return QStringLiteral("Get API Key for ") + displayName(provider);
}

} // namespace ProviderPresentation
