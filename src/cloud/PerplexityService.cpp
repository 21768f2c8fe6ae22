/*
 * Sends one question with a fixed system prompt to Perplexity and returns the answer as text, with
 * its sources if wanted. search() gives ProviderCall::start a builder for the request and a reader
 * for the reply. includeSources is used in both: it asks the server for citations and later
 * decides whether they are appended.
 */
#include "cloud/PerplexityService.h"

#include "cloud/ProviderResponses.h"
#include "providers/KeychainManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

ProviderCall::Result interpret(const HttpResponse& response, bool includeSources) {
    if (response.status >= 400)
        return std::unexpected(ProviderError::apiError(
            response.status,
            nestedErrorMessage(response.body).value_or(QStringLiteral("Perplexity API Error"))));
    const auto decoded = PerplexityResponse::fromJson(response.body);
    if (!decoded)
        return std::unexpected(decoded.error());
    QString answer = decoded->chat.firstContent();
    // No heading is written when the citations are absent or empty. Two citations "a" and "b" add
    // a blank line, "Sources:", "[1] a" and "[2] b", each with a line break, numbered from 1 in
    // the order received.
    if (includeSources && decoded->citations && !decoded->citations->isEmpty()) {
        answer += QStringLiteral("\n\nSources:\n");
        for (qsizetype i = 0; i < decoded->citations->size(); ++i)
            answer += QStringLiteral("[%1] %2\n").arg(QString::number(i + 1), decoded->citations->at(i));
    }
    return answer;
}

} // namespace

PerplexityService::PerplexityService(KeychainManager& keychain, HttpSession& session)
    : keychain_(keychain), session_(session) {}

QFuture<PerplexityService::Result> PerplexityService::search(const QString& query, const QString& model,
                                                             bool includeSources) const {
    // Copied so that the builder does not hold this object and later setter calls leave this
    // search alone.
    const QUrl url = endpoint_;
    const int timeoutMs = timeoutMs_;
    auto build = [=](const QString& key) -> std::expected<HttpRequest, ProviderError> {
        HttpRequest request;
        request.url = url;
        request.timeoutMs = timeoutMs;
        request.headers = {{"Authorization", "Bearer " + key.toUtf8()}, {"Content-Type", "application/json"}};
        const QJsonObject body{
            {"model", model},
            {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", systemPrompt}},
                                    QJsonObject{{"role", "user"}, {"content", query}}}},
            {"return_citations", includeSources}};
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return request;
    };
    // The wrapper lambda carries includeSources along, since the reader receives only the
    // response.
    return ProviderCall::start(
        keychain_, session_, ProviderType::perplexity, std::move(build),
        [includeSources](const HttpResponse& response) { return interpret(response, includeSources); });
}
