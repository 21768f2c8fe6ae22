/*
 * Drives the chat client against a fake HTTP server and checks both sides of the exchange: the
 * request the server received and the value or error the caller gets back. The Chat fixture points
 * the service at that server, and its chat() helper sends one fixed two-message conversation and
 * blocks until the future ends. Most tests store a key and queue a reply first, call chat(), then
 * read the last recorded request. The same fixture carries a parameterized table that pins which
 * model name is sent for each mix of provider, caller's choice and stored setting.
 */
#include "cloud/OpenAIService.h"
#include "CloudTestFixture.h"
#include "FutureWait.h"
#include "cloud/LanguageModelSettings.h"
#include "support/TestServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

namespace S = LanguageModelSettings;

// The content has leading spaces, a code fence and a trailing newline on purpose: trimming or
// stripping the fence anywhere on the way back would change it. Inside the raw string \n is two
// characters, which the JSON parser turns into one newline.
const QByteArray kReply =
    R"({"id":"x","choices":[{"message":{"role":"assistant","content":"  ```Hi```\n"}}]})";

class Chat : public CloudTestFixture {
protected:
    void SetUp() override {
        // Built-in providers are sent to the fake server outright. The custom provider keeps its
        // own baseURL(), and the setting stored below makes that the fake server too, so the
        // custom cases also cover reading the address from the settings.
        service.setBaseURLResolver([this](ProviderType provider) {
            return ProviderType::Value(provider) == ProviderType::custom ? provider.baseURL() : fakeBaseURL();
        });
        UserDefaults::shared().setValue(ProviderType::customBaseURLKey, fakeBaseURL());
    }

    // Leaving out model or jsonMode passes nullopt, which differs from passing an empty string or
    // false; the tests below depend on that difference.
    OpenAIService::Result chat(ProviderType provider, std::optional<QString> model = {},
                               std::optional<bool> jsonMode = {}) {
        return waitFor(service.chat({{{"role", "system"}, {"content", "Be brief."}},
                                     {{"role", "user"}, {"content", "Zoë says \"hi\""}}},
                                    provider, model, jsonMode));
    }

    // Needs at least one recorded request, since last() on an empty list is invalid. A body that
    // is not JSON gives an empty object, so the checks on its fields fail rather than crash.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(server.requests().last().body).object(); }

    // keychain and services_ belong to the base class, so they are built before the service and
    // outlive it.
    OpenAIService service{keychain, UserDefaults::shared(), services_.http()};
};

} // namespace

TEST_F(Chat, SendsTheRequestAndReturnsTheFirstContentUnchanged) {
    setKey(ProviderType::openAI, "sk-1");
    server.enqueue(FakeHttpReply::json(200, kReply));
    const auto result = chat(ProviderType::openAI);
    // Stops the test here on an error, because reading *result below needs a value.
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(*result, "  ```Hi```\n");

    const FakeHttpRequest& sent = server.requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path(), "/v1/chat/completions");
    EXPECT_EQ(sent.header("Authorization"), "Bearer sk-1");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // These two headers are expected with OpenRouter; for OpenAI they must be absent or empty, and
    // both compare equal to an empty QByteArray.
    EXPECT_EQ(sent.header("X-Title"), QByteArray());
    EXPECT_EQ(sent.header("HTTP-Referer"), QByteArray());
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value("model").toString(), "gpt-4o");
    // Exact comparison works here: the number written to JSON reads back as the same double as the
    // literal 0.7.
    EXPECT_EQ(body.value("temperature").toDouble(), 0.7);
    EXPECT_FALSE(body.contains("response_format"));
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0).toObject(), (QJsonObject{{"role", "system"}, {"content", "Be brief."}}));
    // The ë and the inner quotes must survive JSON escaping and UTF-8 encoding unchanged.
    EXPECT_EQ(messages.at(1).toObject(), (QJsonObject{{"role", "user"}, {"content", "Zoë says \"hi\""}}));
}

TEST_F(Chat, JsonModeAndOpenRouterHeaders) {
    setKey(ProviderType::openRouter, "or");
    service.setSiteURL("https://corvellan.example");
    struct Case {
        std::optional<bool> jsonMode;
        QJsonValue format;
    };
    // Three states, not two: nullopt leaves response_format out, true asks for json_object, and
    // false explicitly asks for text. value() on a key that is not there returns Undefined, so the
    // first case passes when the field is absent and would fail on a null.
    for (const Case& c : QList<Case>{{std::nullopt, QJsonValue::Undefined},
                                     {true, QJsonObject{{"type", "json_object"}}},
                                     {false, QJsonObject{{"type", "text"}}}}) {
        server.enqueue(FakeHttpReply::json(200, kReply));
        ASSERT_TRUE(chat(ProviderType::openRouter, {}, c.jsonMode).has_value());
        EXPECT_EQ(lastBody().value("response_format"), c.format);
        const FakeHttpRequest& sent = server.requests().last();
        EXPECT_EQ(sent.header("HTTP-Referer"), "https://corvellan.example");
        EXPECT_EQ(sent.header("X-Title"), "Corvellan");
    }
}

// One row of the model table: settings are stored before the call, model is what the caller
// passes, and sent is the name expected in the request.
struct ModelCase {
    const char* name;
    ProviderType provider;
    std::optional<QString> model;
    QList<QPair<const char*, QString>> settings;
    QString sent;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModelCase. With it, a failure prints the case name instead of the raw bytes of the struct.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

class ChatModel : public Chat, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ChatModel, ResolvesTheModelSent) {
    const ModelCase& c = GetParam();
    // Stored before the call, because the model is worked out from the settings when the request
    // is made.
    for (const auto& [key, value] : c.settings)
        UserDefaults::shared().setValue(QLatin1String(key), value);
    setKey(c.provider, "k");
    server.enqueue(FakeHttpReply::json(200, kReply));
    ASSERT_TRUE(chat(c.provider, c.model).has_value());
    EXPECT_EQ(lastBody().value("model").toString(), c.sent);
    // The static function and the request body must agree, so code that asks resolveModel directly
    // sees the name that is sent.
    EXPECT_EQ(OpenAIService::resolveModel(c.provider, c.model, UserDefaults::shared()), c.sent);
}

// A non-empty caller's model beats the setting: "o3" wins over a stored "gpt-4.1". An empty one
// counts as not given, so the custom provider falls back to its setting "qwen3" and Groq to its
// default. An empty OpenAI setting gives the default gpt-4o, but an empty OpenRouter setting is
// sent as it is, as an empty model.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatModel,
    ::testing::Values(
        ModelCase{"openaiDefault", ProviderType::openAI, std::nullopt, {}, "gpt-4o"},
        ModelCase{
            "openaiSetting", ProviderType::openAI, std::nullopt, {{S::openAIModelKey, "gpt-4.1"}}, "gpt-4.1"},
        ModelCase{
            "openaiEmptySetting", ProviderType::openAI, std::nullopt, {{S::openAIModelKey, ""}}, "gpt-4o"},
        ModelCase{
            "callerModelWins", ProviderType::openAI, QString("o3"), {{S::openAIModelKey, "gpt-4.1"}}, "o3"},
        ModelCase{"groq", ProviderType::groq, std::nullopt, {}, "llama-3.3-70b-versatile"},
        ModelCase{"groqEmptyCallerModel", ProviderType::groq, QString(""), {}, "llama-3.3-70b-versatile"},
        ModelCase{"perplexity", ProviderType::perplexity, std::nullopt, {}, "sonar"},
        ModelCase{
            "openrouterDefault", ProviderType::openRouter, std::nullopt, {}, "anthropic/claude-sonnet-4.6"},
        ModelCase{"openrouterEmptySetting",
                  ProviderType::openRouter,
                  std::nullopt,
                  {{S::openRouterModelKey, ""}},
                  ""},
        ModelCase{"customDefault", ProviderType::custom, std::nullopt, {}, "llama3.1"},
        ModelCase{"customEmptyCallerModel",
                  ProviderType::custom,
                  QString(""),
                  {{S::customModelNameKey, "qwen3"}},
                  "qwen3"},
        ModelCase{"deepgram", ProviderType::deepgram, std::nullopt, {}, "gpt-4o"},
        ModelCase{"elevenlabs", ProviderType::elevenLabs, std::nullopt, {}, "gpt-4o"},
        ModelCase{"mistralEmptyCallerModel", ProviderType::mistral, QString(""), {}, "gpt-4o"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chat, KeylessGoesOnlyToALocalServerAndNeverSendsTheMarker) {
    // A default reply answers however many requests the shared address rule makes through the
    // lambda, so none has to be queued.
    server.setDefaultReply(FakeHttpReply::json(200, kReply));
    expectCustomAddressRule([this] { return chat(ProviderType::custom); });
}

TEST_F(Chat, FailuresMapToProviderErrors) {
    // Runs before any key is stored or request made, so the empty request list below proves that
    // the call failed without reaching the network.
    const auto missing = chat(ProviderType::groq);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().description(),
              "Missing API Key for Groq. Please add it in Settings Providers.");
    EXPECT_TRUE(server.requests().isEmpty());

    setKey(ProviderType::openAI, "k");
    // The slow reply waits 3000 ms against this limit of 300 ms, so the timeout case ends quickly;
    // the other replies have to arrive within the same limit.
    service.setRequestTimeoutMs(300);
    FakeHttpReply slow = FakeHttpReply::json(200, kReply);
    slow.delayMs = 3000;
    struct Case {
        const char* name;
        FakeHttpReply reply;
        std::expected<QString, QString> expected;
    };
    // The server's words are used when error is an object with a message; an HTML page or a plain
    // string under error falls back to "API Error". An empty choices array is a success with empty
    // text, whereas an absent one, or a null content, is a reply that could not be read.
    const QList<Case> cases = {
        {"401 nested", FakeHttpReply::json(401, R"({"error":{"message":"Incorrect API key"}})"),
         std::unexpected(QString("API Error (401): Incorrect API key"))},
        {"502 html", FakeHttpReply::text(502, "<html>Bad gateway</html>"),
         std::unexpected(QString("API Error (502): API Error"))},
        {"429 string error", FakeHttpReply::json(429, R"({"error":"slow down"})"),
         std::unexpected(QString("API Error (429): API Error"))},
        {"200 empty choices", FakeHttpReply::json(200, R"({"choices":[]})"), QString()},
        {"200 no choices", FakeHttpReply::json(200, R"({"object":"chat.completion"})"),
         std::unexpected(QString("The reply could not be read: \"choices\" is missing or is not an array."))},
        {"200 content not text", FakeHttpReply::json(200, R"({"choices":[{"message":{"content":null}}]})"),
         std::unexpected(QString("The reply could not be read: \"content\" is missing or is not a string."))},
        {"timeout", slow, std::unexpected(QString("The request timed out."))},
    };
    for (const Case& c : cases) {
        server.enqueue(c.reply);
        const auto result = chat(ProviderType::openAI);
        // Tests whether the case expects a value at all, not whether the text is empty: QString()
        // still counts as a success.
        if (c.expected) {
            ASSERT_TRUE(result.has_value()) << c.name;
            EXPECT_EQ(*result, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().description(), c.expected.error()) << c.name;
        }
    }
}
