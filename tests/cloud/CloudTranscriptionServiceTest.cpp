/*
 * Checks what the transcription client puts on the wire for each provider and how it turns replies
 * and failures into text or errors. The fixture writes a short WAV file and routes calls to a fake
 * server; a test stores a key, queues a reply, calls the transcribe helper and then inspects the
 * last recorded request. Multipart bodies are compared both as parsed fields and byte for byte
 * with the client's own builder. Keys and settings persist between the loops inside one test, so
 * loops that vary them set or clear them on each pass.
 */
#include "cloud/CloudTranscriptionService.h"
#include "CloudTestFixture.h"
#include "FutureWait.h"
#include "support/WavBuilder.h"

#include <QDir>
#include <QUrlQuery>

namespace {

// Adds the client under test and a recording to the in-memory vault and fake server of the base
// class. Those base members exist before service is built from keychain and outlive it.
class CloudTranscription : public CloudTestFixture {
protected:
    void SetUp() override {
        audioPath = QDir::home().filePath("recording.wav");
        ASSERT_TRUE(WavBuilder().tone(0.05, 440).writeTo(audioPath));
        // The custom provider keeps resolving its address from the settings, so a test can change
        // it and meet the client's address check. The other providers go straight to the fake
        // server.
        service.setBaseURLResolver([this](ProviderType provider) {
            return ProviderType::Value(provider) == ProviderType::custom ? provider.baseURL() : fakeBaseURL();
        });
        // Starting value for the custom provider, which lets its ordinary calls reach the fake
        // server; expectCustomAddressRule overwrites it with addresses that must be refused.
        UserDefaults::shared().setValue(ProviderType::customBaseURLKey, fakeBaseURL());
    }

    // Reads audioPath at call time, so a test can point it at another file first. It blocks in
    // waitFor with the default limit of 10 seconds, which throws if no result arrives.
    CloudTranscriptionService::Result transcribe(ProviderType provider, std::optional<QString> language = {},
                                                 bool translate = false, std::optional<QString> prompt = {},
                                                 std::optional<QString> model = {}) {
        return waitFor(service.transcribe(audioPath, provider, language, translate, prompt, model));
    }

    CloudTranscriptionService service{keychain, services_.http()};
    QString audioPath;
};

// The spaces and the newline around the text are deliberate: the tests expect them back unchanged,
// which shows that this reply format is not trimmed. The extra task field must not disturb
// parsing.
const QByteArray kTextReply = R"({"text":"  hello there \n","task":"transcribe"})";
const QByteArray kDeepgramReply =
    R"({"results":{"channels":[{"alternatives":[{"transcript":"hello there"}]}]}})";

} // namespace

TEST_F(CloudTranscription, EachProviderGetsItsPathKeyHeaderAndDefaultModel) {
    struct Case {
        ProviderType provider;
        QByteArray path;
        QByteArray authHeader;
        QByteArray authValue;
        QString modelField;
        QByteArray model;
        QByteArray reply;
        QString text;
    };
    // The empty model field name in the Deepgram row selects the branch below that expects raw
    // audio instead of a multipart form.
    const QList<Case> cases = {
        {ProviderType::openAI, "/v1/audio/transcriptions", "Authorization", "Bearer k-openai", "model",
         "whisper-1", kTextReply, "  hello there \n"},
        {ProviderType::groq, "/v1/audio/transcriptions", "Authorization", "Bearer k-groq", "model",
         "whisper-large-v3-turbo", kTextReply, "  hello there \n"},
        {ProviderType::perplexity, "/v1/audio/transcriptions", "Authorization", "Bearer k-perplexity",
         "model", "whisper-1", kTextReply, "  hello there \n"},
        {ProviderType::mistral, "/v1/audio/transcriptions", "Authorization", "Bearer k-mistral", "model",
         "mistral-voxtral-mini", kTextReply, "  hello there \n"},
        {ProviderType::openRouter, "/v1/audio/transcriptions", "Authorization", "Bearer k-openrouter",
         "model", "whisper-1", kTextReply, "  hello there \n"},
        {ProviderType::custom, "/v1/audio/transcriptions", "Authorization", "Bearer k-custom", "model",
         "whisper-1", kTextReply, "  hello there \n"},
        {ProviderType::elevenLabs, "/v1/speech-to-text", "xi-api-key", "k-elevenlabs", "model_id",
         "scribe_v1", kTextReply, "  hello there \n"},
        {ProviderType::deepgram,
         "/v1/listen",
         "Authorization",
         "Token k-deepgram",
         {},
         {},
         kDeepgramReply,
         "hello there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider.toRawValue().toStdString());
        // Each provider gets a key of its own, such as "k-groq" for groq, so a key looked up under
        // the wrong provider would show in the header check.
        setKey(c.provider, "k-" + c.provider.toRawValue());
        server.enqueue(FakeHttpReply::json(200, c.reply));
        // Counted before the call so that the check afterwards proves exactly one new request,
        // with no retry or extra probe.
        const qsizetype before = server.requests().size();
        const auto result = transcribe(c.provider);
        ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
        EXPECT_EQ(*result, c.text);
        ASSERT_EQ(server.requests().size(), before + 1);
        const FakeHttpRequest& sent = server.requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path(), c.path);
        EXPECT_EQ(sent.header(c.authHeader), c.authValue);
        // A provider with its own key header must not send the key, or anything else, in
        // Authorization as well.
        if (c.authHeader != "Authorization") {
            EXPECT_EQ(sent.header("Authorization"), QByteArray());
        }
        // Here the body is the WAV file itself, so there is no form field to carry the model and
        // it travels in the query instead.
        if (c.modelField.isEmpty()) {
            EXPECT_EQ(sent.header("Content-Type"), "audio/wav");
            EXPECT_EQ(sent.body, WavBuilder().tone(0.05, 440).bytes());
            EXPECT_EQ(sent.url().query(), "model=nova-3&smart_format=true");
        } else {
            EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data; boundary=Boundary-"));
            const auto fields = multipartFields(sent);
            EXPECT_EQ(fields.value(c.modelField), c.model);
            EXPECT_EQ(fields.value("file"), WavBuilder().tone(0.05, 440).bytes());
        }
    }
}

TEST_F(CloudTranscription, MultipartBodyBytesAreExact) {
    const QString path = QDir::home().filePath("clip.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF\x01\x02");
    file.close();
    // The part common to all cases: file first, then model. The CR LF after the audio bytes
    // belongs to the next delimiter, not to the file, and a reader of the form has to strip it.
    const QByteArray head = "--B\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"clip.wav\"\r\n"
                            "Content-Type: audio/wav\r\n"
                            "\r\n"
                            "RIFF\x01\x02\r\n"
                            "--B\r\n"
                            "Content-Disposition: form-data; name=\"model\"\r\n"
                            "\r\n"
                            "whisper-1\r\n";
    struct Case {
        std::optional<QString> language;
        std::optional<QString> prompt;
        QByteArray tail;
    };
    // Language and prompt treat empty strings differently: an empty language still writes a part
    // with no content, while an empty prompt is left out just like an absent one. The last row
    // shows text going out as UTF-8, where ë becomes the two bytes C3 AB.
    const QList<Case> cases = {
        {std::nullopt, std::nullopt, "--B--\r\n"},
        {std::nullopt, QString(""), "--B--\r\n"},
        {QString(""), std::nullopt,
         "--B\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\n\r\n--B--\r\n"},
        {QString("de"), QString("Zoë, Tolva"),
         "--B\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\nde\r\n"
         "--B\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\nZo\xc3\xab, Tolva\r\n--B--\r\n"},
    };
    for (const Case& c : cases) {
        const auto body =
            CloudTranscriptionService::createMultipartBody(path, "B", "whisper-1", c.language, c.prompt);
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(*body, head + c.tail);
    }
    // A file that cannot be read gives an error value rather than a form with an empty file part.
    EXPECT_EQ(
        CloudTranscriptionService::createMultipartBody(QDir::home().filePath("none.wav"), "B", "m", {}, {}),
        std::unexpected(ProviderError::invalidAudioFile()));
}

TEST_F(CloudTranscription, SentBodyMatchesTheBuilderAndTranslationGoesOnlyToGroq) {
    struct Case {
        ProviderType provider;
        QByteArray path;
    };
    // All rows ask for translation with the same arguments. Groq switches to the translations
    // path, while the other three keep transcribing at their usual path.
    for (const Case& c : QList<Case>{{ProviderType::groq, "/v1/audio/translations"},
                                     {ProviderType::openAI, "/v1/audio/transcriptions"},
                                     {ProviderType::mistral, "/v1/audio/transcriptions"},
                                     {ProviderType::custom, "/v1/audio/transcriptions"}}) {
        SCOPED_TRACE(c.provider.toRawValue().toStdString());
        setKey(c.provider, "k");
        server.enqueue(FakeHttpReply::json(200, kTextReply));
        ASSERT_TRUE(
            transcribe(c.provider, QString("fr"), true, QString("Anna"), QString("large")).has_value());
        const FakeHttpRequest& sent = server.requests().last();
        EXPECT_EQ(sent.path(), c.path);
        const QByteArray type = sent.header("Content-Type");
        const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
        // The "Boundary-" prefix has 9 characters and 36 more follow it. The 9 in the line above
        // is a different one, the length of "boundary=".
        EXPECT_EQ(boundary.size(), 9 + 36);
        // The boundary is not known in advance, so it is taken from the sent header and fed to the
        // builder. Equal bytes then prove that the language, prompt and model all arrived in the
        // expected order.
        EXPECT_EQ(sent.body, *CloudTranscriptionService::createMultipartBody(audioPath, boundary, "large",
                                                                             "fr", QString("Anna")));
    }
}

TEST_F(CloudTranscription, CustomModelSettingWinsOverTheCallersModel) {
    setKey(ProviderType::custom, "k");
    struct Case {
        std::optional<QString> setting;
        std::optional<QString> model;
        QByteArray sent;
    };
    // From top to bottom: the stored setting beats the caller's model, the caller's model is used
    // when nothing is stored, and whisper-1 is left when neither is given.
    for (const Case& c : QList<Case>{{QString("parakeet-server"), QString("large"), "parakeet-server"},
                                     {std::nullopt, QString("large"), "large"},
                                     {std::nullopt, std::nullopt, "whisper-1"}}) {
        // The setting outlives a pass of the loop, so it has to be removed for the later rows;
        // otherwise "parakeet-server" would still win there.
        if (c.setting)
            UserDefaults::shared().setValue(CloudTranscriptionService::customModelNameKey, *c.setting);
        else
            UserDefaults::shared().remove(CloudTranscriptionService::customModelNameKey);
        server.enqueue(FakeHttpReply::json(200, kTextReply));
        ASSERT_TRUE(transcribe(ProviderType::custom, {}, false, {}, c.model).has_value());
        EXPECT_EQ(multipartFields(server.requests().last()).value("model"), c.sent);
    }
}

TEST_F(CloudTranscription, ElevenLabsSendsOnlyFileAndScribeModel) {
    setKey(ProviderType::elevenLabs, "k");
    server.enqueue(FakeHttpReply::json(200, kTextReply));
    // Language, translation, prompt and model are all supplied so that the checks below can show
    // that none of them gets through; the model "x" gives way to scribe_v1.
    ASSERT_TRUE(
        transcribe(ProviderType::elevenLabs, QString("de"), true, QString("Anna"), QString("x")).has_value());
    const auto fields = multipartFields(server.requests().last());
    // QMap returns its keys sorted, so this list is alphabetical and says nothing about the order
    // of the parts on the wire.
    EXPECT_EQ(fields.keys(), (QStringList{"file", "model_id"}));
    EXPECT_EQ(fields.value("model_id"), "scribe_v1");
}

TEST_F(CloudTranscription, DeepgramQueryCarriesLanguageAndOneKeyTermPerWord) {
    setKey(ProviderType::deepgram, "k");
    struct Case {
        std::optional<QString> model;
        std::optional<QString> language;
        std::optional<QString> prompt;
        QByteArray query;
    };
    // The prompt is split at commas and whitespace and empty pieces are dropped, so " , ,, " adds
    // no parameter at all. The nova-3 models receive the words as keyterm and nova-2-general as
    // keywords. In the last row +, & and = must be percent-encoded, or "R&D" would break into two
    // parameters.
    const QList<Case> cases = {
        {std::nullopt, QString("en"), QString("Anna, Bob  Carol"),
         "model=nova-3&smart_format=true&language=en&keyterm=Anna&keyterm=Bob&keyterm=Carol"},
        {QString("nova-2-general"), std::nullopt, QString("Anna, Bob  Carol"),
         "model=nova-2-general&smart_format=true&keywords=Anna&keywords=Bob&keywords=Carol"},
        {QString("nova-3-medical"), std::nullopt, QString(" , ,, "),
         "model=nova-3-medical&smart_format=true"},
        {std::nullopt, std::nullopt, QString("C++ R&D a=b"),
         "model=nova-3&smart_format=true&keyterm=C%2B%2B&keyterm=R%26D&keyterm=a%3Db"},
    };
    for (const Case& c : cases) {
        server.enqueue(FakeHttpReply::json(200, kDeepgramReply));
        ASSERT_TRUE(transcribe(ProviderType::deepgram, c.language, false, c.prompt, c.model).has_value());
        // Taken from the raw request target, so the percent-encoding is compared exactly as it was
        // sent.
        const QByteArray target = server.requests().last().target;
        EXPECT_EQ(target.mid(target.indexOf('?') + 1), c.query);
    }
}

TEST_F(CloudTranscription, DeepgramWithoutChannelsOrAlternativesYieldsEmptyText) {
    setKey(ProviderType::deepgram, "k");
    // A reply with nothing recognised counts as a success with empty text; the comparison would
    // fail if the result held an error.
    for (const QByteArray& reply : {QByteArray(R"({"results":{"channels":[]}})"),
                                    QByteArray(R"({"results":{"channels":[{"alternatives":[]}]}})")}) {
        server.enqueue(FakeHttpReply::json(200, reply));
        EXPECT_EQ(transcribe(ProviderType::deepgram), QString());
    }
}

TEST_F(CloudTranscription, ErrorRepliesAndFailedExchangesMapToProviderErrors) {
    setKey(ProviderType::openAI, "k");
    // Keeps the timeout case short: the reply is delayed by 3000 ms, so the 300 ms limit expires
    // first.
    service.setRequestTimeoutMs(300);
    FakeHttpReply slow = FakeHttpReply::json(200, kTextReply);
    slow.delayMs = 3000;
    struct Case {
        const char* name;
        FakeHttpReply reply;
        QString description;
    };
    // The rows pin down where the message comes from. A nested error.message is used first-hand; a
    // plain "error" string is used when the other values are strings too, but the number in
    // "code":12 leads to the generic "Server returned 400". err_msg is still read beside a number,
    // and a 401 gets a fixed text whatever its body says.
    const QList<Case> cases = {
        {"401", FakeHttpReply::json(401, R"({"error":{"message":"bad key"}})"),
         "Unauthorized access. Check API key in Settings Providers."},
        {"429 nested",
         FakeHttpReply::json(429, R"({"error":{"message":"Rate limit reached","type":"tokens"}})"),
         "API Error (429): Rate limit reached"},
        {"400 all strings", FakeHttpReply::json(400, R"({"error":"Bad audio","type":"invalid"})"),
         "API Error (400): Bad audio"},
        {"400 mixed", FakeHttpReply::json(400, R"({"error":"Bad audio","code":12})"),
         "API Error (400): Server returned 400"},
        {"500 err_msg", FakeHttpReply::json(500, R"({"err_msg":"engine down","code":3})"),
         "API Error (500): engine down"},
        {"503 html", FakeHttpReply::text(503, "<html>busy</html>"), "API Error (503): Server returned 503"},
        {"200 wrong shape", FakeHttpReply::json(200, R"({"transcript":"x"})"),
         "The reply could not be read: \"text\" is missing or is not a string."},
        {"timeout", slow, "The request timed out."},
    };
    for (const Case& c : cases) {
        server.enqueue(c.reply);
        const auto result = transcribe(ProviderType::openAI);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().description(), c.description) << c.name;
    }

    // Qt re-sends once on a connection closed before any reply, so the server drops every attempt.
    server.setDefaultReply(FakeHttpReply::drop());
    const auto dropped = transcribe(ProviderType::openAI);
    ASSERT_FALSE(dropped.has_value());
    // A lost connection has no HTTP status, so it is reported as a transport failure and not as an
    // API error with a code.
    EXPECT_EQ(dropped.error().kind, ProviderError::Kind::transportFailed);
    EXPECT_EQ(dropped.error().description(), "The network connection was lost.");
}

TEST_F(CloudTranscription, MissingKeyOrUnreadableFileFailsBeforeAnyRequest) {
    // Both the key and the file are missing for the first call, so getting the key error shows
    // that the key is checked before the file.
    audioPath = QDir::home().filePath("missing.wav");
    const auto noKey = transcribe(ProviderType::deepgram);
    ASSERT_FALSE(noKey.has_value());
    EXPECT_EQ(noKey.error(), ProviderError::missingAPIKey(ProviderType::deepgram));
    EXPECT_EQ(noKey.error().description(),
              "Missing API Key for Deepgram. Please add it in Settings Providers.");

    // With a key stored for each provider, the missing file is now the sole obstacle and must give
    // the same error for all of them.
    for (ProviderType provider : ProviderType::allCases()) {
        setKey(provider, "k");
        const auto result = transcribe(provider);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().description(), "Invalid audio file path.")
            << provider.toRawValue().toStdString();
    }
    // Covers both halves of the test: neither the missing key nor the missing file may cause any
    // traffic.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CloudTranscription, CustomAddressPassesTheSameCheckAndKeylessRuleAsChat) {
    // A default reply suits the helper, which decides itself how many calls it makes: one that is
    // accepted and then three that must be refused without reaching the server.
    server.setDefaultReply(FakeHttpReply::json(200, kTextReply));
    expectCustomAddressRule([this] { return transcribe(ProviderType::custom); });
}
