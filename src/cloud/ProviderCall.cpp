/*
 * Chains a key read, a request build, a send and a reply interpretation behind one future that
 * start() hands back at once. A shared promise travels through the continuations, and whichever
 * step ends the call completes it through finish(), with either a text or a ProviderError. The two
 * remaining functions are helpers for builders: one recognises the keyless marker, the other
 * checks a base address.
 */
#include "cloud/ProviderCall.h"

#include "providers/KeychainManager.h"
#include "providers/ProviderURLValidator.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace {

using Promise = std::shared_ptr<QPromise<ProviderCall::Result>>;

// The result has to be added before finish(), because a finished promise accepts no more results.
void finish(const Promise& promise, ProviderCall::Result result) {
    promise->addResult(std::move(result));
    promise->finish();
}

} // namespace

QFuture<ProviderCall::Result> ProviderCall::start(KeychainManager& keychain, HttpSession& session,
                                                  ProviderType provider, Builder build, Interpreter interpret,
                                                  const std::optional<QFuture<void>>& abortWhenCanceled) {
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    const QString account = provider.toRawValue();
    // The returned future is itself the first abort signal, so cancelling it and cancelling the
    // caller's own future are handled by the same check and the same send().
    QList<QFuture<void>> aborts{QFuture<void>(future)};
    if (abortWhenCanceled)
        aborts.append(*abortWhenCanceled);
    // Launch::Async moves the continuation to a pool thread, so build does not occupy the thread
    // that reads the vault. The session is captured by reference and must outlive the call.
    keychain.run([account](KeychainManager& vault) { return vault.getAPIKey(account); })
        .then(QtFuture::Launch::Async, [&session, provider, promise, aborts, build = std::move(build),
                                        interpret = std::move(interpret)](const std::optional<QString>& key) {
            // A caller that gave up before the key was read sends nothing.
            if (std::ranges::any_of(aborts, [](const QFuture<void>& abort) { return abort.isCanceled(); })) {
                finish(promise, std::unexpected(ProviderError::fromTransport(
                                    TransportError{TransportError::Kind::cancelled})));
                return;
            }
            if (!key) {
                finish(promise, std::unexpected(ProviderError::missingAPIKey(provider)));
                return;
            }
            const std::expected<HttpRequest, ProviderError> request = build(*key);
            if (!request) {
                finish(promise, std::unexpected(request.error()));
                return;
            }
            // Launch::Sync runs interpret on whichever thread completes the session's future, so
            // it must not touch GUI objects.
            session.send(*request, aborts)
                .then(QtFuture::Launch::Sync, [promise, interpret](const HttpSession::Result& reply) {
                    if (!reply)
                        finish(promise, std::unexpected(ProviderError::fromTransport(reply.error())));
                    else
                        finish(promise, interpret(*reply));
                });
        });
    return future;
}

bool ProviderCall::isKeyless(const QString& key) {
    return key == QLatin1String(KeychainManager::keylessMarker);
}

std::expected<QString, ProviderError> ProviderCall::checkedBaseURL(const QString& baseURL, bool keyless) {
    // Only the verdict of this check is used; the chat completions address it yields is dropped,
    // and callers append their own path to the returned base.
    const auto checked = ProviderURLValidator::chatCompletionsURL(baseURL, keyless);
    if (!checked)
        return std::unexpected(ProviderError::apiError(-1, checked.error().description()));
    return baseURL.trimmed();
}
