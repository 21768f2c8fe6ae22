#pragma once

#include "cloud/HttpSession.h"
#include "cloud/ProviderCall.h"

#include <QFuture>
#include <QString>
#include <QUrl>

class KeychainManager;

// Answers a question with Perplexity's web-backed model and can append the answer's sources. Keeps no
// state; the key is read on every call.
class PerplexityService {
public:
    using Result = ProviderCall::Result;

    static constexpr int requestTimeoutMs = 60000;
    static constexpr auto endpoint = "https://api.perplexity.ai/chat/completions";
    static constexpr auto systemPrompt = "Be precise and concise.";

    explicit PerplexityService(KeychainManager& keychain, HttpSession& session);

    // The answer, followed by a numbered "Sources:" block when includeSources is set and the reply lists
    // any.
    QFuture<Result> search(const QString& query, const QString& model, bool includeSources) const;

    void setEndpoint(const QUrl& url) { endpoint_ = url; }
    void setRequestTimeoutMs(int timeoutMs) { timeoutMs_ = timeoutMs; }

private:
    KeychainManager& keychain_;
    HttpSession& session_;
    QUrl endpoint_{QString::fromLatin1(endpoint)};
    int timeoutMs_ = requestTimeoutMs;
};
