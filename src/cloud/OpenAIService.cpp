/*
 * Turns a list of chat messages into one chat-completions request and its reply into text. chat()
 * supplies two steps to ProviderCall::start: a builder that makes the request from a key, and
 * interpret(), which reads the response. The model comes from resolveModel(), which weighs the
 * caller's choice, the stored setting and the built-in default.
 */
#include "cloud/OpenAIService.h"

#include "cloud/LanguageModelSettings.h"
#include "cloud/ProviderResponses.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderURLValidator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

namespace S = LanguageModelSettings;

// Tells a missing setting from one stored as empty text: only the missing one gives nullopt, so
// value_or() in configuredModel() does not replace an empty string.
std::optional<QString> setting(const UserDefaults& defaults, const char* key) {
    const QVariant value = defaults.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// The model a provider uses when the caller names none.
QString configuredModel(ProviderType provider, const UserDefaults& defaults) {
    switch (provider) {
    case ProviderType::openAI:
        return setting(defaults, S::openAIModelKey).value_or(S::defaultOpenAIModel);
    case ProviderType::groq:
        return S::groqModel;
    case ProviderType::perplexity:
        return S::perplexityModel;
    case ProviderType::openRouter:
        return setting(defaults, S::openRouterModelKey).value_or(S::defaultOpenRouterModel);
    case ProviderType::custom:
        return setting(defaults, S::customModelNameKey).value_or(S::defaultCustomModel);
    // These providers have no chat model of their own here and end up with the OpenAI default.
    case ProviderType::deepgram:
    case ProviderType::elevenLabs:
    case ProviderType::mistral:
        break;
    }
    return S::defaultOpenAIModel;
}

// What an empty model becomes; OpenRouter and the custom provider keep a setting stored as empty text.
QString fallbackModel(ProviderType provider, const UserDefaults& defaults) {
    switch (provider) {
    case ProviderType::groq:
    case ProviderType::perplexity:
    case ProviderType::openRouter:
    case ProviderType::custom:
        return configuredModel(provider, defaults);
    // For OpenAI the stored setting is not read again, so an empty one ends as "gpt-4o".
    case ProviderType::openAI:
    case ProviderType::deepgram:
    case ProviderType::elevenLabs:
    case ProviderType::mistral:
        break;
    }
    return S::defaultOpenAIModel;
}

// The status is tested first, because an error body is searched for a message and not decoded as a
// chat reply. When it holds no message, the text is "API Error" and the status is kept.
ProviderCall::Result interpret(const HttpResponse& response) {
    if (response.status >= 400)
        return std::unexpected(ProviderError::apiError(
            response.status, nestedErrorMessage(response.body).value_or(QStringLiteral("API Error"))));
    const auto decoded = ChatResponse::fromJson(response.body);
    if (!decoded)
        return std::unexpected(decoded.error());
    return decoded->firstContent();
}

} // namespace

OpenAIService::OpenAIService(KeychainManager& keychain, UserDefaults& defaults, HttpSession& session)
    : keychain_(keychain), defaults_(defaults), session_(session),
      baseURL_([](ProviderType provider) { return provider.baseURL(); }) {}

QString OpenAIService::resolveModel(ProviderType provider, const std::optional<QString>& model,
                                    const UserDefaults& defaults) {
    // A non-empty model from the caller wins without a look at the settings. Example with no model
    // given: an OpenAI setting stored as "" is empty, so fallbackModel() yields "gpt-4o"; for
    // OpenRouter the fallback reads the same setting again and the result stays "".
    if (model)
        return model->isEmpty() ? fallbackModel(provider, defaults) : *model;
    const QString configured = configuredModel(provider, defaults);
    return configured.isEmpty() ? fallbackModel(provider, defaults) : configured;
}

QFuture<OpenAIService::Result>
OpenAIService::chat(const QList<ChatMessage>& messages, ProviderType provider,
                    const std::optional<QString>& model, std::optional<bool> jsonMode,
                    const std::optional<QFuture<void>>& abortWhenCanceled) const {
    // Copied into locals so that the builder captures values and not this object; a setter called
    // afterwards does not change a call already made. The defaults are held by pointer and read
    // when the builder runs, so they must still exist then.
    const UserDefaults* defaults = &defaults_;
    const QString siteURL = siteURL_;
    const int timeoutMs = timeoutMs_;
    const auto baseURL = baseURL_;
    auto build = [=](const QString& key) -> std::expected<HttpRequest, ProviderError> {
        // A keyless call goes out without an Authorization header, and the address check is told
        // about it as well.
        const bool keyless = ProviderCall::isKeyless(key);
        const auto url = ProviderURLValidator::chatCompletionsURL(baseURL(provider), keyless);
        // A refused address ends the call before any request exists; -1 stands where an HTTP
        // status would be.
        if (!url)
            return std::unexpected(ProviderError::apiError(-1, url.error().description()));

        HttpRequest request;
        request.url = *url;
        request.timeoutMs = timeoutMs;
        if (!keyless)
            request.headers << qMakePair(QByteArray("Authorization"), "Bearer " + key.toUtf8());
        request.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"));
        if (ProviderType::Value(provider) == ProviderType::openRouter) {
            if (!siteURL.isEmpty())
                request.headers << qMakePair(QByteArray("HTTP-Referer"), siteURL.toUtf8());
            request.headers << qMakePair(QByteArray("X-Title"), QByteArray(openRouterTitle));
        }

        QJsonArray list;
        for (const ChatMessage& message : messages) {
            QJsonObject object;
            // Copies every entry of the message map, so keys besides "role" and "content" would be
            // sent too.
            for (auto it = message.begin(); it != message.end(); ++it)
                object.insert(it.key(), it.value());
            list.append(object);
        }
        QJsonObject body{
            {"model", resolveModel(provider, model, *defaults)}, {"messages", list}, {"temperature", 0.7}};
        // Tests whether a value is present, not whether it is true: false still sends a
        // response_format, with type "text".
        if (jsonMode)
            body.insert("response_format", QJsonObject{{"type", *jsonMode ? "json_object" : "text"}});
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return request;
    };
    return ProviderCall::start(keychain_, session_, provider, std::move(build), interpret, abortWhenCanceled);
}
