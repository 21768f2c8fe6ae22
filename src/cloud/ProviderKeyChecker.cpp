/*
 * Tests a provider key and reports the outcome as passed or as failed with a sentence. check()
 * asks directRequest() for a request; if there is one it goes through the session and judge()
 * reads the reply, otherwise a short chat message is sent and its success decides. Failure
 * sentences come from ProviderError, preferring the text in the provider's own error body.
 */
#include "cloud/ProviderKeyChecker.h"

#include "cloud/OpenAIService.h"
#include "cloud/ProviderError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// An absent member and one of another type both give nullopt, so callers can move on to their next
// choice; an empty string still counts as found.
std::optional<QString> stringAt(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The provider's own words for a refused key, where its error body carries them.
std::optional<QString> errorMessage(ProviderType provider, const QByteArray& body) {
    // A body that is not JSON gives a null document, which the object test below turns away as
    // well.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    switch (provider) {
    case ProviderType::elevenLabs:
        // toObject() gives an empty object when "detail" is absent or not an object, so the lookup
        // then falls through to the top-level "message".
        if (auto nested = stringAt(object.value(QLatin1String("detail")).toObject(), "message"))
            return nested;
        return stringAt(object, "message");
    case ProviderType::deepgram:
        if (auto message = stringAt(object, "err_msg"))
            return message;
        return stringAt(object, "reason");
    case ProviderType::mistral:
        if (auto message = stringAt(object, "message"))
            return message;
        return stringAt(object, "detail");
    default:
        return std::nullopt;
    }
}

} // namespace

ProviderKeyChecker::ProviderKeyChecker(OpenAIService& chat, HttpSession& session)
    : chat_(chat), session_(session), baseURL_([](ProviderType provider) { return provider.baseURL(); }) {}

std::optional<HttpRequest> ProviderKeyChecker::directRequest(ProviderType provider, const QString& key) const {
    HttpRequest request;
    request.method = "GET";
    request.timeoutMs = directTimeoutMs;
    request.overallTimeoutMs = directTimeoutMs;
    // The paths below begin with a slash, so the resolver should return a base without a trailing
    // one.
    const QString base = baseURL_(provider);
    switch (provider) {
    case ProviderType::elevenLabs:
        request.url = QUrl(base + QStringLiteral("/voices"));
        request.headers << qMakePair(QByteArray("xi-api-key"), key.toUtf8());
        return request;
    case ProviderType::deepgram:
        request.url = QUrl(base + QStringLiteral("/projects"));
        request.headers << qMakePair(QByteArray("Authorization"), "Token " + key.toUtf8());
        return request;
    case ProviderType::mistral:
        request.url = QUrl(base + QStringLiteral("/models"));
        request.headers << qMakePair(QByteArray("Authorization"), "Bearer " + key.toUtf8());
        return request;
    default:
        // No direct request exists for this provider, which sends check() down the chat path.
        return std::nullopt;
    }
}

// The order matters: a transport failure has no status or body to read, and the body is searched
// for a message only once status 200 is ruled out. Without a usable message the answer is the
// general unauthorized sentence.
ProviderKeyCheck ProviderKeyChecker::judge(ProviderType provider, const HttpSession::Result& reply) {
    if (!reply)
        return ProviderKeyCheck::failed(ProviderError::fromTransport(reply.error()).description());
    if (reply->status == 200)
        return ProviderKeyCheck::passed();
    if (const auto message = errorMessage(provider, reply->body))
        return ProviderKeyCheck::failed(ProviderError::apiError(reply->status, *message).description());
    return ProviderKeyCheck::failed(ProviderError::unauthorized().description());
}

QFuture<ProviderKeyCheck> ProviderKeyChecker::check(ProviderType provider, const QString& key) const {
    if (const auto request = directRequest(provider, key)) {
        // The continuation captures only the provider, by value, and judge() is static, so it does
        // not depend on this object still existing.
        return session_.send(*request).then(
            QtFuture::Launch::Sync,
            [provider](const HttpSession::Result& reply) { return judge(provider, reply); });
    }
    // The key argument is not handed on here, so the key must already be in the vault when check()
    // is called.
    const QList<OpenAIService::ChatMessage> hello{{{"role", "user"}, {"content", "Hello"}}};
    return chat_.chat(hello, provider).then(QtFuture::Launch::Sync, [](const OpenAIService::Result& reply) {
        return reply ? ProviderKeyCheck::passed() : ProviderKeyCheck::failed(reply.error().description());
    });
}
