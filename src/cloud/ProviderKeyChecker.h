#pragma once

#include "cloud/HttpSession.h"
#include "providers/ProviderKeyCheck.h"

#include <QByteArray>
#include <QFuture>

#include <functional>

class OpenAIService;

// Asks a provider whether it accepts a key. Chat providers get one "Hello" through the chat client (which
// reads the key it was just given from the vault); ElevenLabs, Deepgram and Mistral get a GET of a list
// that needs the key. Only status 200 passes a direct check.
class ProviderKeyChecker {
public:
    static constexpr int directTimeoutMs = 15000;

    ProviderKeyChecker(OpenAIService& chat, HttpSession& session);

    // Where each provider's API lives; the provider catalogue unless replaced.
    void setBaseURLResolver(std::function<QString(ProviderType)> resolver) { baseURL_ = std::move(resolver); }

    QFuture<ProviderKeyCheck> check(ProviderType provider, const QString& key) const;

    // The request of a direct check; none for the chat providers.
    std::optional<HttpRequest> directRequest(ProviderType provider, const QString& key) const;
    // How a direct check reads its answer.
    static ProviderKeyCheck judge(ProviderType provider, const HttpSession::Result& reply);

private:
    OpenAIService& chat_;
    HttpSession& session_;
    std::function<QString(ProviderType)> baseURL_;
};
