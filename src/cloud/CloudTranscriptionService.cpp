/*
 * Builds the HTTP request for a speech provider and reads its reply. transcribe copies its
 * arguments and hands ProviderCall two callbacks: buildRequest, which gets the key and picks one
 * of three upload formats, and interpret, which turns the response into a transcript or an error.
 * Each step returns std::expected, so the first failure ends the build before a request exists.
 */
#include "cloud/CloudTranscriptionService.h"

#include "cloud/MultipartFormBuilder.h"
#include "cloud/ProviderResponses.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The arguments of one transcribe call, held by value because the request is built from a callback
// that may outlive the caller's references.
struct Inputs {
    QString audioFile;
    ProviderType provider;
    std::optional<QString> language;
    bool translate = false;
    std::optional<QString> prompt;
    std::optional<QString> model;
};

// Loads the whole recording into memory. A directory or missing path is an invalid audio file,
// while an empty file that opens yields an empty array.
std::expected<QByteArray, ProviderError> readAudio(const QString& audioFile) {
    QFile file(audioFile);
    if (!QFileInfo(audioFile).isFile() || !file.open(QIODevice::ReadOnly))
        return std::unexpected(ProviderError::invalidAudioFile());
    return file.readAll();
}

// Strict mode rejects malformed text instead of repairing it. The host check is needed as well,
// because a bare path such as "/listen" is a valid relative URL.
std::expected<QUrl, ProviderError> parseURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::unexpected(ProviderError::fromTransport(TransportError{TransportError::Kind::badURL}));
    return url;
}

// Escapes the characters that separate query items, so a term like "a&b" travels as "a%26b" and
// cannot start a new parameter.
QByteArray encoded(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

// Deepgram takes the dictionary words as key terms; nova-3 models call them "keyterm".
QByteArray deepgramQuery(const QString& model, const std::optional<QString>& language,
                         const std::optional<QString>& prompt) {
    // For nova-3, language "en" and prompt "Qt, Linux" the result is
    // model=nova-3&smart_format=true&language=en&keyterm=Qt&keyterm=Linux.
    QList<QByteArray> items{"model=" + encoded(model), "smart_format=true"};
    if (language)
        items << "language=" + encoded(*language);
    if (prompt && !prompt->isEmpty()) {
        const QByteArray name = model.contains(QLatin1String("nova-3")) ? "keyterm" : "keywords";
        // Commas and spaces both separate, so "New York" becomes two terms. Skipping empty parts
        // keeps ", " from producing a blank one.
        for (const QString& term : prompt->split(QRegularExpression("[, ]"), Qt::SkipEmptyParts))
            items << name + "=" + encoded(term);
    }
    return items.join('&');
}

// A body of strings only with an "error" text, else error.message, else err_msg, else the status.
QString errorMessage(int status, const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.object();
    if (document.isObject() && !object.isEmpty() && object.value("error").isString()) {
        // {"error":"bad key"} gives "bad key", but {"error":"bad key","code":5} holds a number and
        // goes on to the later forms.
        const bool allStrings = std::all_of(object.begin(), object.end(),
                                            [](const QJsonValue& value) { return value.isString(); });
        if (allStrings)
            return object.value("error").toString();
    }
    if (const std::optional<QString> nested = nestedErrorMessage(body))
        return *nested;
    if (object.value("err_msg").isString())
        return object.value("err_msg").toString();
    // A body that is not JSON leaves the object empty, so an HTML error page with status 502 can
    // end up here as "Server returned 502".
    return QStringLiteral("Server returned ") + QString::number(status);
}

// 401 is tested before the general range so that a rejected key gets its own error whatever the
// body says. Any status below 400 goes to the decoder, and a body that does not decode becomes
// that decoder's error.
ProviderCall::Result interpret(ProviderType provider, const HttpResponse& response) {
    if (response.status == 401)
        return std::unexpected(ProviderError::unauthorized());
    if (response.status >= 400)
        return std::unexpected(
            ProviderError::apiError(response.status, errorMessage(response.status, response.body)));
    if (ProviderType::Value(provider) == ProviderType::deepgram) {
        const auto decoded = DeepgramResponse::fromJson(response.body);
        if (!decoded)
            return std::unexpected(decoded.error());
        return decoded->transcript();
    }
    const auto decoded = TranscriptionResponse::fromJson(response.body);
    if (!decoded)
        return std::unexpected(decoded.error());
    return decoded->text;
}

// Checks the base address first, then the full URL, and reads the audio last, so a bad address
// costs no file access. The three branches differ in path, key header and body format.
std::expected<HttpRequest, ProviderError> buildRequest(const Inputs& in, const QString& baseURL,
                                                       const QString& key, int timeoutMs) {
    // Every provider's address passes the same check as chat, so a key never goes to a metadata host or
    // an unknown scheme, and a keyless server must be local.
    const bool keyless = ProviderCall::isKeyless(key);
    const auto base = ProviderCall::checkedBaseURL(baseURL, keyless);
    if (!base)
        return std::unexpected(base.error());

    HttpRequest request;
    request.timeoutMs = timeoutMs;
    const QString model = CloudTranscriptionService::resolvedModel(in.provider, in.model);

    if (ProviderType::Value(in.provider) == ProviderType::deepgram) {
        // The query is plain ASCII after percent-encoding, so the Latin-1 conversion loses
        // nothing.
        auto url =
            parseURL(*base + "/listen?" + QString::fromLatin1(deepgramQuery(model, in.language, in.prompt)));
        if (!url)
            return std::unexpected(url.error());
        const auto audio = readAudio(in.audioFile);
        if (!audio)
            return std::unexpected(audio.error());
        request.url = *url;
        // Without a key the header is left out altogether rather than sent with an empty token.
        if (!keyless)
            request.headers << qMakePair(QByteArray("Authorization"), "Token " + key.toUtf8());
        request.headers << qMakePair(QByteArray("Content-Type"), QByteArray("audio/wav"));
        // The body is the bare file; model, language and key terms are already in the URL.
        request.body = *audio;
        return request;
    }

    if (ProviderType::Value(in.provider) == ProviderType::elevenLabs) {
        auto url = parseURL(*base + "/speech-to-text");
        if (!url)
            return std::unexpected(url.error());
        const auto audio = readAudio(in.audioFile);
        if (!audio)
            return std::unexpected(audio.error());
        // This form carries only the file and the model; language, prompt and translate have no
        // effect here.
        MultipartFormBuilder form(MultipartFormBuilder::makeBoundary());
        form.addFile("file", QFileInfo(in.audioFile).fileName(), "audio/wav", *audio);
        form.addField("model_id", model);
        request.url = *url;
        if (!keyless)
            request.headers << qMakePair(QByteArray("xi-api-key"), key.toUtf8());
        // The content type has to come from the form that produces the body, since it names the
        // boundary separating the parts.
        request.headers << qMakePair(QByteArray("Content-Type"), form.contentType());
        request.body = form.finish();
        return request;
    }

    // Translate changes the path for Groq only; other providers in this branch transcribe in the
    // spoken language.
    const bool translation = in.translate && ProviderType::Value(in.provider) == ProviderType::groq;
    auto url = parseURL(*base + (translation ? "/audio/translations" : "/audio/transcriptions"));
    if (!url)
        return std::unexpected(url.error());
    // One boundary serves both the body and the Content-Type header, which are made by separate
    // builders. If they differed, the server could not find the parts.
    const QByteArray boundary = MultipartFormBuilder::makeBoundary();
    const auto body =
        CloudTranscriptionService::createMultipartBody(in.audioFile, boundary, model, in.language, in.prompt);
    if (!body)
        return std::unexpected(body.error());
    request.url = *url;
    if (!keyless)
        request.headers << qMakePair(QByteArray("Authorization"), "Bearer " + key.toUtf8());
    request.headers << qMakePair(QByteArray("Content-Type"), MultipartFormBuilder(boundary).contentType());
    request.body = *body;
    return request;
}

} // namespace

// Keeps references to the keychain and session, so both must outlive the service.
CloudTranscriptionService::CloudTranscriptionService(KeychainManager& keychain, HttpSession& session)
    : keychain_(keychain), session_(session),
      baseURL_([](ProviderType provider) { return provider.baseURL(); }) {}

std::optional<QString> CloudTranscriptionService::getAPIKey(ProviderType provider) const {
    return keychain_.getAPIKey(provider.toRawValue());
}

// The caller's model usually wins over the default. ElevenLabs ignores it, so "whisper-1" still
// becomes "scribe_v1" there.
QString CloudTranscriptionService::resolvedModel(ProviderType provider, const std::optional<QString>& model) {
    switch (provider) {
    case ProviderType::groq:
        return model.value_or(QStringLiteral("whisper-large-v3-turbo"));
    case ProviderType::deepgram:
        return model.value_or(QStringLiteral("nova-3"));
    case ProviderType::elevenLabs:
        return QStringLiteral("scribe_v1");
    case ProviderType::mistral:
        return model.value_or(QStringLiteral("mistral-voxtral-mini"));
    case ProviderType::custom: {
        UserDefaults& defaults = UserDefaults::shared();
        // For a custom server the stored name takes precedence over the caller's model; the mere
        // presence of the setting decides.
        if (defaults.contains(customModelNameKey))
            return defaults.stringValue(customModelNameKey);
        return model.value_or(QStringLiteral("whisper-1"));
    }
    // Naming the remaining providers instead of using a default label lets the compiler warn when
    // a new one is not handled.
    case ProviderType::openAI:
    case ProviderType::perplexity:
    case ProviderType::openRouter:
        break;
    }
    return model.value_or(QStringLiteral("whisper-1"));
}

// The boundary comes from the caller, who must put the same one in the request's Content-Type
// header.
std::expected<QByteArray, ProviderError>
CloudTranscriptionService::createMultipartBody(const QString& audioFile, const QByteArray& boundary,
                                               const QString& model, const std::optional<QString>& language,
                                               const std::optional<QString>& prompt) {
    const auto audio = readAudio(audioFile);
    if (!audio)
        return std::unexpected(audio.error());
    MultipartFormBuilder form(boundary);
    form.addFile("file", QFileInfo(audioFile).fileName(), "audio/wav", *audio);
    form.addField("model", model);
    if (language)
        form.addField("language", *language);
    if (prompt && !prompt->isEmpty())
        form.addField("prompt", *prompt);
    return form.finish();
}

QFuture<CloudTranscriptionService::Result> CloudTranscriptionService::transcribe(
    const QString& audioFile, ProviderType provider, const std::optional<QString>& language, bool translate,
    const std::optional<QString>& prompt, const std::optional<QString>& model) const {
    // Copies of the arguments, timeout and resolver keep the callbacks independent of this object,
    // and a later setter call does not change a request already started.
    const Inputs inputs{audioFile, provider, language, translate, prompt, model};
    const int timeoutMs = timeoutMs_;
    const auto baseURL = baseURL_;
    return ProviderCall::start(
        keychain_, session_, provider,
        [inputs, timeoutMs, baseURL](const QString& key) {
            return buildRequest(inputs, baseURL(inputs.provider), key, timeoutMs);
        },
        [provider](const HttpResponse& response) { return interpret(provider, response); });
}
