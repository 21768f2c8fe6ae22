// Asking a provider about a key: the direct checks of ElevenLabs, Deepgram and Mistral and the chat check,
// against a fake server.
#include "cloud/ProviderKeyChecker.h"
#include "cloud/CloudTestFixture.h"
#include "cloud/FutureWait.h"
#include "cloud/OpenAIService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Holds both routes a key check can take: a direct request made by the checker itself, and a chat
// request made through the chat service. Both end at the same fake server.
class ProviderKeyProbeTest : public CloudTestFixture {
protected:
    // Declared before probe, which is built from it; members are initialized in order of
    // declaration.
    OpenAIService chat{keychain, UserDefaults::shared(), services_.http()};
    ProviderKeyChecker probe{chat, services_.http()};

    void SetUp() override {
        // Each object resolves addresses for itself: this one covers the direct checks, the next
        // the chat check. Leaving either out would send that route's requests somewhere other than
        // the fake server.
        probe.setBaseURLResolver([this](ProviderType) { return fakeBaseURL(); });
        chat.setBaseURLResolver([this](ProviderType) { return fakeBaseURL(); });
    }
};

TEST_F(ProviderKeyProbeTest, EachDirectCheckSendsOneBodilessGetWithItsHeader) {
    struct Case {
        ProviderType provider;
        QByteArray path, header, value;
    };
    // The header differs in name and in form: the bare key for ElevenLabs, a "Token" prefix for
    // Deepgram and "Bearer" for Mistral.
    const QList<Case> cases = {
        {ProviderType::elevenLabs, "/v1/voices", "xi-api-key", "el-key"},
        {ProviderType::deepgram, "/v1/projects", "Authorization", "Token el-key"},
        {ProviderType::mistral, "/v1/models", "Authorization", "Bearer el-key"},
    };
    for (const Case& c : cases) {
        server.enqueue(FakeHttpReply::json(200, "{}"));
        // No key is stored in this test: a direct check uses the key it is handed, so a key can be
        // tried before it is saved.
        EXPECT_EQ(waitFor(probe.check(c.provider, "el-key")), ProviderKeyCheck::passed());
        const FakeHttpRequest& sent = server.requests().last();
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.path(), c.path);
        EXPECT_EQ(sent.header(c.header), c.value);
        EXPECT_TRUE(sent.body.isEmpty());
        // Guards against the key going out under a second header: for Deepgram and Mistral the
        // ElevenLabs header has to be empty.
        EXPECT_EQ(sent.header("xi-api-key").isEmpty(),
                  ProviderType::Value(c.provider) != ProviderType::elevenLabs);
        // Builds the request without sending it, which allows the time limit to be read without
        // waiting for it.
        EXPECT_EQ(probe.directRequest(c.provider, "k")->timeoutMs, 15000);
    }
    // A provider with no direct check yields no request.
    EXPECT_FALSE(probe.directRequest(ProviderType::groq, "k"));
}

TEST_F(ProviderKeyProbeTest, OnlyStatus200PassesAndRefusalsUseTheProvidersWords) {
    const QString unauthorized = "Unauthorized access. Check API key in Settings Providers.";
    struct Case {
        ProviderType provider;
        FakeHttpReply reply;
        QString message; // empty: passes
    };
    // A 204 fails although it is a success code, since 200 alone passes. Fields are tried in
    // order: ElevenLabs takes detail.message, then the top-level message; Deepgram err_msg, then
    // reason; Mistral message, then detail. A field of the wrong type, such as a string detail or
    // a numeric err_msg, is passed over. When nothing readable remains, the general sentence is
    // used without the status code.
    const QList<Case> cases = {
        {ProviderType::elevenLabs, FakeHttpReply::json(204, ""), unauthorized},
        {ProviderType::elevenLabs, FakeHttpReply::json(401, R"({"detail":{"message":"Invalid key"}})"),
         "API Error (401): Invalid key"},
        {ProviderType::elevenLabs, FakeHttpReply::json(401, R"({"detail":"s"})"), unauthorized},
        {ProviderType::elevenLabs, FakeHttpReply::json(401, R"({"detail":"s","message":"top"})"),
         "API Error (401): top"},
        {ProviderType::elevenLabs, FakeHttpReply::text(401, "<html>nope</html>"), unauthorized},
        {ProviderType::deepgram, FakeHttpReply::json(403, R"({"err_msg":"Forbidden key","reason":"r"})"),
         "API Error (403): Forbidden key"},
        {ProviderType::deepgram, FakeHttpReply::json(403, R"({"reason":"Only reason"})"),
         "API Error (403): Only reason"},
        {ProviderType::deepgram, FakeHttpReply::json(403, R"({"err_msg":5})"), unauthorized},
        {ProviderType::mistral, FakeHttpReply::json(401, R"({"message":"Unauthorized","detail":"d"})"),
         "API Error (401): Unauthorized"},
        {ProviderType::mistral, FakeHttpReply::json(401, R"({"detail":"Bad token"})"),
         "API Error (401): Bad token"},
        {ProviderType::mistral, FakeHttpReply::json(401, R"([])"), unauthorized},
    };
    for (const Case& c : cases) {
        // Several rows share a provider and a status, so the reply body is what tells a failing
        // row apart.
        SCOPED_TRACE(c.reply.body.toStdString());
        server.enqueue(c.reply);
        EXPECT_EQ(waitFor(probe.check(c.provider, "k")), ProviderKeyCheck::failed(c.message));
    }

    // The connection ends without any HTTP status. Just the outcome and a non-empty message are
    // checked, so the wording is left open.
    server.enqueue(FakeHttpReply::drop());
    const ProviderKeyCheck dropped = waitFor(probe.check(ProviderType::deepgram, "k"));
    EXPECT_EQ(dropped.outcome, ProviderKeyCheck::Outcome::failed);
    EXPECT_FALSE(dropped.message.isEmpty());
}

TEST_F(ProviderKeyProbeTest, TheChatCheckSaysHelloWithTheStoredKeyAndConfiguredModel) {
    // Stored as well as passed to check(): the chat call takes no key argument, so the key reaches
    // it through the keychain.
    setKey(ProviderType::custom, "ck-1");
    // A name unlike the default, so that finding "mine" in the request proves the setting was
    // read.
    UserDefaults::shared().setValue("customProvider.modelName", "mine");
    server.enqueue(FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"Hi"}}]})"));
    EXPECT_EQ(waitFor(probe.check(ProviderType::custom, "ck-1")), ProviderKeyCheck::passed());
    const FakeHttpRequest& sent = server.requests().last();
    EXPECT_EQ(sent.path(), "/v1/chat/completions");
    EXPECT_EQ(sent.header("Authorization"), "Bearer ck-1");
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.value("model").toString(), "mine");
    // The array is compared whole, so a system message added to the check would fail here.
    EXPECT_EQ(body.value("messages").toArray(),
              (QJsonArray{QJsonObject{{"role", "user"}, {"content", "Hello"}}}));
    EXPECT_FALSE(body.contains("response_format"));

    // The refusal carries the same wording the chat service gives its other callers.
    server.enqueue(FakeHttpReply::json(401, R"({"error":{"message":"Incorrect API key"}})"));
    EXPECT_EQ(waitFor(probe.check(ProviderType::custom, "ck-1")),
              ProviderKeyCheck::failed("API Error (401): Incorrect API key"));

    // A key never goes to a public host over plain http.
    chat.setBaseURLResolver([](ProviderType) { return QStringLiteral("http://models.example.com/v1"); });
    // No reply is queued, because the call is expected to be refused on account of its address.
    // The resolver replaced just above has to take effect on this next call.
    const ProviderKeyCheck refused = waitFor(probe.check(ProviderType::custom, "ck-1"));
    EXPECT_EQ(refused.outcome, ProviderKeyCheck::Outcome::failed);
    // Matches a fragment, which leaves the rest of the sentence free to change.
    EXPECT_TRUE(refused.message.contains("unencrypted http://")) << refused.message.toStdString();
}

} // namespace
