/*
 * Decodes provider replies from JSON into small structs, or into a decodingFailed error that names
 * the offending member. Each fromJson() first passes the body through parseObject(), then walks
 * down member by member and stops at the first mismatch, so no partly filled response is returned.
 * PerplexityResponse builds on ChatResponse, while nestedErrorMessage() reads error bodies and
 * answers with nullopt instead of an error.
 */
#include "cloud/ProviderResponses.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Syntax and shape are reported apart: a body of [1] is valid JSON and passes the first test, but
// fails the second.
std::expected<QJsonObject, ProviderError> parseObject(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(ProviderError::decodingFailed(QStringLiteral("the body is not valid JSON.")));
    if (!document.isObject())
        return std::unexpected(
            ProviderError::decodingFailed(QStringLiteral("the body is not a JSON object.")));
    return document.object();
}

// missing("text", "a string") yields the detail: "text" is missing or is not a string.
ProviderError missing(const QString& path, const char* type) {
    return ProviderError::decodingFailed(QStringLiteral("\"%1\" is missing or is not %2.").arg(path, type));
}

} // namespace

std::expected<TranscriptionResponse, ProviderError> TranscriptionResponse::fromJson(const QByteArray& body) {
    const auto object = parseObject(body);
    if (!object)
        return std::unexpected(object.error());
    // value() returns an undefined value for an absent key, so this one type test covers absent,
    // null and wrongly typed members.
    const QJsonValue text = object->value("text");
    if (!text.isString())
        return std::unexpected(missing("text", "a string"));
    return TranscriptionResponse{text.toString()};
}

QString DeepgramResponse::transcript() const {
    if (channels.isEmpty())
        return {};
    // value(0) gives an empty string for a channel without alternatives, where first() would need
    // a non-empty list. Later channels are not consulted.
    return channels.first().value(0);
}

std::expected<DeepgramResponse, ProviderError> DeepgramResponse::fromJson(const QByteArray& body) {
    const auto object = parseObject(body);
    if (!object)
        return std::unexpected(object.error());
    const QJsonValue results = object->value("results");
    if (!results.isObject())
        return std::unexpected(missing("results", "an object"));
    const QJsonValue channels = results.toObject().value("channels");
    if (!channels.isArray())
        return std::unexpected(missing("results.channels", "an array"));
    DeepgramResponse response;
    // An element that is not an object becomes an empty one through toObject() and so fails the
    // "alternatives" test. An empty channels array is accepted and leads to an empty transcript.
    for (const QJsonValue& channel : channels.toArray()) {
        const QJsonValue alternatives = channel.toObject().value("alternatives");
        if (!alternatives.isArray())
            return std::unexpected(missing("alternatives", "an array"));
        QStringList transcripts;
        for (const QJsonValue& alternative : alternatives.toArray()) {
            const QJsonValue transcript = alternative.toObject().value("transcript");
            if (!transcript.isString())
                return std::unexpected(missing("transcript", "a string"));
            transcripts << transcript.toString();
        }
        // A channel without alternatives still adds its empty list, which keeps list positions
        // equal to channel positions in the reply.
        response.channels << transcripts;
    }
    return response;
}

std::expected<ChatResponse, ProviderError> ChatResponse::fromJson(const QByteArray& body) {
    const auto object = parseObject(body);
    if (!object)
        return std::unexpected(object.error());
    const QJsonValue choices = object->value("choices");
    if (!choices.isArray())
        return std::unexpected(missing("choices", "an array"));
    ChatResponse response;
    // One choice without a string content, for instance a null one, fails the whole reply, even if
    // the first choice was readable.
    for (const QJsonValue& choice : choices.toArray()) {
        const QJsonValue message = choice.toObject().value("message");
        if (!message.isObject())
            return std::unexpected(missing("message", "an object"));
        const QJsonValue content = message.toObject().value("content");
        if (!content.isString())
            return std::unexpected(missing("content", "a string"));
        response.contents << content.toString();
    }
    return response;
}

std::expected<PerplexityResponse, ProviderError> PerplexityResponse::fromJson(const QByteArray& body) {
    // Decoding the chat part first means its errors win over a bad citations member.
    const auto chat = ChatResponse::fromJson(body);
    if (!chat)
        return std::unexpected(chat.error());
    PerplexityResponse response{*chat, std::nullopt};
    // ChatResponse keeps only the contents, so the body is parsed again for the citations; the
    // successful decode above has already shown that it is a JSON object.
    const QJsonValue citations = QJsonDocument::fromJson(body).object().value("citations");
    if (citations.isArray()) {
        QStringList list;
        for (const QJsonValue& citation : citations.toArray()) {
            if (!citation.isString())
                return std::unexpected(missing("citations", "an array of strings"));
            list << citation.toString();
        }
        // An empty array ends up as a present but empty list, which compares unequal to a reply
        // without citations.
        response.citations = list;
    } else if (!citations.isUndefined() && !citations.isNull()) {
        return std::unexpected(missing("citations", "an array of strings"));
    }
    return response;
}

// Each missing or wrongly typed level turns into an empty object, so the chain needs no checks of
// its own: {"error": "text"} ends in an undefined message and gives nullopt.
std::optional<QString> nestedErrorMessage(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue message = document.object().value("error").toObject().value("message");
    if (!document.isObject() || !message.isString())
        return std::nullopt;
    return message.toString();
}
