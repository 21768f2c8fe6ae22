#pragma once

#include "cloud/HttpSession.h"
#include "cloud/ProviderCall.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class KeychainManager;
class UserDefaults;

// One request to a provider's OpenAI-compatible chat-completions endpoint; every language-model feature
// goes through it. Keeps no state: the key, the address and the model settings are read on every call.
class OpenAIService {
public:
    using ChatMessage = QMap<QString, QString>; // "role" and "content"
    using Result = ProviderCall::Result;

    static constexpr int requestTimeoutMs = 180000;
    static constexpr auto openRouterTitle = "Corvellan";

    OpenAIService(KeychainManager& keychain, UserDefaults& defaults, HttpSession& session);

    // The first choice's content exactly as received; empty when the reply has no choices. model absent
    // means the provider's configured model; jsonMode absent sends no response_format. The request is
    // aborted when the returned future or abortWhenCanceled is cancelled.
    QFuture<Result> chat(const QList<ChatMessage>& messages, ProviderType provider,
                         const std::optional<QString>& model = std::nullopt,
                         std::optional<bool> jsonMode = std::nullopt,
                         const std::optional<QFuture<void>>& abortWhenCanceled = std::nullopt) const;

    // The model sent for the caller's model and the stored settings.
    static QString resolveModel(ProviderType provider, const std::optional<QString>& model,
                                const UserDefaults& defaults);

    // The application's web address that OpenRouter receives as HTTP-Referer (a build setting; none when
    // empty).
    void setSiteURL(const QString& siteURL) { siteURL_ = siteURL; }
    void setRequestTimeoutMs(int timeoutMs) { timeoutMs_ = timeoutMs; }
    // Where each provider's API lives; the provider catalogue unless replaced.
    void setBaseURLResolver(std::function<QString(ProviderType)> resolver) { baseURL_ = std::move(resolver); }

private:
    KeychainManager& keychain_;
    UserDefaults& defaults_;
    HttpSession& session_;
    QString siteURL_;
    int timeoutMs_ = requestTimeoutMs;
    std::function<QString(ProviderType)> baseURL_;
};
