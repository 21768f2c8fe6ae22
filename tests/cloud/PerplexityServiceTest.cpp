/*
 * Checks the web search client against a fake server: the exact request body, how citations are
 * added to the answer, and the error text for each kind of failure. The Search fixture replaces
 * the service's endpoint and fixes the question and the model, so the tests vary just the source
 * flag and the reply. A key must be stored and a reply queued before search() is called, except
 * where the lack of a key is itself under test.
 */
#include "cloud/PerplexityService.h"
#include "CloudTestFixture.h"
#include "FutureWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class Search : public CloudTestFixture {
protected:
    // Takes the full request address, path included, unlike the chat service, which is given a
    // base address and adds its own path.
    void SetUp() override { service.setEndpoint(server.url("/chat/completions")); }

    PerplexityService::Result search(bool includeSources) {
        return waitFor(service.search("Who won?", "sonar", includeSources));
    }

    PerplexityService service{keychain, services_.http()};
};

} // namespace

TEST_F(Search, SendsTheFixedSystemMessageAndTheCitationFlag) {
    // The fixture overrides the endpoint, so no request would reveal a wrong constant; it is
    // compared directly.
    EXPECT_EQ(QString(PerplexityService::endpoint), "https://api.perplexity.ai/chat/completions");
    setKey(ProviderType::perplexity, "pplx");
    // Both values are tried because false has to be sent as return_citations: false, not left out.
    for (bool flag : {true, false}) {
        server.enqueue(FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"Answer"}}]})"));
        ASSERT_TRUE(search(flag).has_value());
        const FakeHttpRequest& sent = server.requests().last();
        EXPECT_EQ(sent.path(), "/chat/completions");
        EXPECT_EQ(sent.header("Authorization"), "Bearer pplx");
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        // Comparing the whole object makes an added field fail as surely as a lost one; the order
        // of keys does not matter. The extra parentheses keep the commas of the braced list from
        // splitting the macro's arguments.
        EXPECT_EQ(
            body,
            (QJsonObject{{"model", "sonar"},
                         {"messages",
                          QJsonArray{QJsonObject{{"role", "system"}, {"content", "Be precise and concise."}},
                                     QJsonObject{{"role", "user"}, {"content", "Who won?"}}}},
                         {"return_citations", flag}}));
    }
}

TEST_F(Search, AppendsNumberedSourcesOnlyWhenAskedAndPresent) {
    setKey(ProviderType::perplexity, "pplx");
    struct Case {
        const char* name;
        bool flag;
        QByteArray reply;
        QString result;
    };
    // Sources are numbered from 1, each on its own line with a closing newline, after a blank line
    // and a heading. Absent, null and empty citations leave the answer untouched. With no choices
    // the answer is empty, yet the sources still follow. The "%1" in that citation must come out
    // literally, which would break if the text were built with chained QString::arg calls.
    const QList<Case> cases = {
        {"three sources", true,
         R"({"choices":[{"message":{"content":"Answer"}}],"citations":["https://a","https://b","https://c"]})",
         "Answer\n\nSources:\n[1] https://a\n[2] https://b\n[3] https://c\n"},
        {"no citations", true, R"({"choices":[{"message":{"content":"Answer"}}]})", "Answer"},
        {"null citations", true, R"({"choices":[{"message":{"content":"Answer"}}],"citations":null})",
         "Answer"},
        {"empty citations", true, R"({"choices":[{"message":{"content":"Answer"}}],"citations":[]})",
         "Answer"},
        {"not asked", false, R"({"choices":[{"message":{"content":"Answer"}}],"citations":["https://a"]})",
         "Answer"},
        {"no choices", true, R"({"choices":[],"citations":["%1 a"]})", "\n\nSources:\n[1] %1 a\n"},
    };
    for (const Case& c : cases) {
        server.enqueue(FakeHttpReply::json(200, c.reply));
        const auto result = search(c.flag);
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(*result, c.result) << c.name;
    }
}

TEST_F(Search, FailuresMapToProviderErrors) {
    // No key is stored yet, so the call has to fail before a request goes out.
    const auto missing = search(true);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().description(),
              "Missing API Key for Perplexity. Please add it in Settings Providers.");
    EXPECT_TRUE(server.requests().isEmpty());

    setKey(ProviderType::perplexity, "pplx");
    // A body that is not JSON gives this service's own fallback text after the status code. A
    // choice whose message lacks content is refused, although an empty choices array is accepted
    // in the test above.
    const QList<QPair<FakeHttpReply, QString>> cases = {
        {FakeHttpReply::json(401, R"({"error":{"message":"Invalid API key"}})"),
         "API Error (401): Invalid API key"},
        {FakeHttpReply::text(500, "oops"), "API Error (500): Perplexity API Error"},
        {FakeHttpReply::json(200, R"({"choices":[{"message":{}}]})"),
         "The reply could not be read: \"content\" is missing or is not a string."},
    };
    for (const auto& [reply, description] : cases) {
        server.enqueue(reply);
        const auto result = search(false);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().description(), description);
    }
}
