#pragma once

#include "cloud/HttpSession.h"
#include "cloud/ProviderError.h"

#include <QFuture>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class KeychainManager;

// The one road of a provider request: the key is read from the vault on its own thread (a missing key
// ends the call before anything else), the request is built off the GUI thread, sent once through the
// session, and the reply is interpreted. Nothing is retried. Cancelling the returned future, or the
// caller's abortWhenCanceled, aborts the request.
class ProviderCall {
public:
    using Result = std::expected<QString, ProviderError>;
    using Builder = std::function<std::expected<HttpRequest, ProviderError>(const QString& key)>;
    using Interpreter = std::function<Result(const HttpResponse& response)>;

    static QFuture<Result> start(KeychainManager& keychain, HttpSession& session, ProviderType provider,
                                 Builder build, Interpreter interpret,
                                 const std::optional<QFuture<void>>& abortWhenCanceled = std::nullopt);

    // A key stored as the keyless marker means the provider takes no key; the marker is never sent.
    static bool isKeyless(const QString& key);

    // The base address, trimmed, once the address check accepts it for a request with or without a key;
    // a refused address fails with apiError -1 and the check's sentence, before any traffic.
    static std::expected<QString, ProviderError> checkedBaseURL(const QString& baseURL, bool keyless);
};
