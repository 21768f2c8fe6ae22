/*
 * Drives the task API against a fake HTTP server and checks which provider and model it picks,
 * what it sends and how it reads the replies. A test queues canned replies on the server, calls
 * the API, blocks on the returned future with waitFor, then compares the result with the requests
 * the server recorded. Replies have to be queued before the call that uses them, in the order the
 * API will ask for them. Reply parsing and the conversion of task records are also called
 * directly, with no request involved.
 */
#include "tasks/TasksAPI.h"
#include "cloud/CloudTestFixture.h"
#include "cloud/FutureWait.h"
#include "cloud/LanguageModelSettings.h"
#include "support/Mutations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

namespace S = LanguageModelSettings;

// Builds the minimal chat completion body, with the text at choices[0].message.content. Going
// through QJsonDocument escapes quotes and line feeds, so content that is itself JSON survives the
// nesting.
QByteArray chatReply(const QString& content) {
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                     {"message", QJsonObject{{"content", content}}}}}}})
        .toJson(QJsonDocument::Compact);
}

class Tasks : public CloudTestFixture {
protected:
    void SetUp() override {
        // The resolver ignores which provider it is asked about, so requests stay on the fake
        // server whichever one the settings select.
        chat.setBaseURLResolver([this](ProviderType) { return fakeBaseURL(); });
    }

    // The index counts requests in the order they were sent. A body that is not JSON yields an
    // empty array, which then fails the caller's comparison.
    QJsonArray sentMessages(qsizetype index) const {
        return QJsonDocument::fromJson(server.requests().at(index).body).object().value("messages").toArray();
    }

    // Has to stay above api, whose constructor takes it: members are built in declaration order.
    OpenAIService chat{keychain, UserDefaults::shared(), services_.http()};
    TasksAPI api{chat, keychain, UserDefaults::shared()};
};

} // namespace

TEST_F(Tasks, ResolvesProviderAndModelFromTheSettings) {
    struct Case {
        const char* name;
        QList<QPair<const char*, QString>> settings;
        QList<ProviderType> keys;
        ProviderType provider;
        QString model;
    };
    // The rows pin the fallback rules. A preferred provider without what it needs falls back to
    // OpenAI but keeps the chosen OpenAI model, as "groq without key" with gpt-4.1 shows. Custom
    // is accepted with either a base URL or a key, and an empty URL counts as none. Mistral falls
    // back even with a key, and "Groq" does not match "groq".
    const QList<Case> cases = {
        {"nothing set", {}, {}, ProviderType::openAI, "gpt-4o"},
        {"groq without key",
         {{S::preferredProviderKey, "groq"}, {S::openAIModelKey, "gpt-4.1"}},
         {},
         ProviderType::openAI,
         "gpt-4.1"},
        {"groq with key",
         {{S::preferredProviderKey, "groq"}},
         {ProviderType::groq},
         ProviderType::groq,
         "llama-3.3-70b-versatile"},
        {"openrouter with key",
         {{S::preferredProviderKey, "openrouter"}},
         {ProviderType::openRouter},
         ProviderType::openRouter,
         "anthropic/claude-sonnet-4.6"},
        {"custom with base only",
         {{S::preferredProviderKey, "custom"}, {ProviderType::customBaseURLKey, "http://10.0.0.2/v1"}},
         {},
         ProviderType::custom,
         "llama3.1"},
        {"custom with key and model",
         {{S::preferredProviderKey, "custom"}, {S::customModelNameKey, "qwen3"}},
         {ProviderType::custom},
         ProviderType::custom,
         "qwen3"},
        {"custom with neither",
         {{S::preferredProviderKey, "custom"}, {ProviderType::customBaseURLKey, ""}},
         {},
         ProviderType::openAI,
         "gpt-4o"},
        {"mistral",
         {{S::preferredProviderKey, "mistral"}},
         {ProviderType::mistral},
         ProviderType::openAI,
         "gpt-4o"},
        {"wrong case",
         {{S::preferredProviderKey, "Groq"}},
         {ProviderType::groq},
         ProviderType::openAI,
         "gpt-4o"},
    };
    for (const Case& c : cases) {
        // The rows share one settings store. Without this reset, the gpt-4.1 set by the second row
        // would still be there when "custom with neither" expects gpt-4o.
        for (const char* key : {S::preferredProviderKey, S::openAIModelKey, S::customModelNameKey,
                                ProviderType::customBaseURLKey})
            UserDefaults::shared().remove(QLatin1String(key));
        for (const auto& [key, value] : c.settings)
            UserDefaults::shared().setValue(QLatin1String(key), value);
        // Keys carry over in the same way: the custom key of one row would make the next, "custom
        // with neither", resolve to custom.
        for (ProviderType provider : ProviderType::allCases())
            keychain.deleteAPIKey(provider.toRawValue());
        for (ProviderType provider : c.keys)
            setKey(provider, "k");
        const auto [provider, model] = api.resolveModel();
        EXPECT_EQ(provider, c.provider) << c.name;
        EXPECT_EQ(model, c.model) << c.name;
    }
}

TEST_F(Tasks, ParsesTheTaskArrayInsideFencesOrBare) {
    // The unknown "extra" field must be ignored, and an empty description is valid as long as the
    // field is present.
    const QString array =
        R"([{"title":"Set up","description":"Repo and CI","extra":1},{"title":"Ship","description":""}])";
    const QList<TasksAPI::ExtractedTask> expected = {{"Set up", "Repo and CI"}, {"Ship", ""}};
    // The last variant opens a fence and never closes it, as a cut-off reply might, and still has
    // to parse.
    for (const QString& reply : {"```json\n" + array + "\n```", "```\n" + array + "\n```", array,
                                 "  \n" + array + "\n\t", "```json" + array}) {
        const auto parsed = TasksAPI::parseExtractedTasks(reply);
        ASSERT_TRUE(parsed.has_value()) << reply.toStdString();
        EXPECT_EQ(*parsed, expected);
    }
    // An empty array is a valid answer with no tasks, distinct from a decoding error.
    EXPECT_EQ(TasksAPI::parseExtractedTasks("[]"), QList<TasksAPI::ExtractedTask>());
    // Fences inside a task's own text stay.
    const QString fenced = R"([{"title":"Quote ```json","description":"use ``` here"}])";
    // A parser that deleted every fence marker would return the title as "Quote " and fail here.
    EXPECT_EQ(TasksAPI::parseExtractedTasks("```json\n" + fenced + "\n```"),
              (QList<TasksAPI::ExtractedTask>{{"Quote ```json", "use ``` here"}}));

    // One reply for each ground of refusal: prose before the fence, a missing description, an
    // object instead of an array, a title that is a number, and text that is not JSON.
    for (const QString& reply :
         {"Here you go:\n```json\n" + array + "\n```", QString(R"([{"title":"No description"}])"),
          QString(R"({"title":"a","description":"b"})"), QString(R"([{"title":1,"description":"b"}])"),
          QString("not json")}) {
        const auto parsed = TasksAPI::parseExtractedTasks(reply);
        ASSERT_FALSE(parsed.has_value()) << reply.toStdString();
        EXPECT_EQ(parsed.error().kind, ProviderError::Kind::decodingFailed);
    }
}

TEST_F(Tasks, AMutatedTaskListReplyIsReadWholeOrRefused) {
    const QByteArray array =
        R"([{"title":"Set up ```json","description":"Repo and CI"},{"title":"Ship","description":""}])";
    for (const QByteArray& variant : Mutations::of(array, 600, 20261219)) {
        // The fence is added after the mutation, so damaged text also passes through the fence
        // stripping.
        const auto parsed = TasksAPI::parseExtractedTasks("```json\n" + QString::fromUtf8(variant) + "\n```");
        if (!parsed) {
            ASSERT_EQ(parsed.error().kind, ProviderError::Kind::decodingFailed) << variant.constData();
            continue;
        }
        // The reply reaches the parser as text, any bytes that are not UTF-8 already replaced.
        const QJsonArray tasks = QJsonDocument::fromJson(QString::fromUtf8(variant).toUtf8()).array();
        // Qt's own parse serves as the reference. Equal sizes rule out skipping a damaged entry
        // and returning the rest, and text Qt cannot parse gives an empty array, so accepting
        // tasks from it fails too.
        ASSERT_EQ(parsed->size(), tasks.size()) << variant.constData();
        for (qsizetype i = 0; i < tasks.size(); ++i)
            ASSERT_EQ(parsed->at(i).title, tasks.at(i).toObject().value("title").toString())
                << variant.constData();
    }
}

TEST_F(Tasks, GeneratesASpecificationThenTasksFromIt) {
    setKey(ProviderType::openAI, "k");
    const QString specification = "# Spec\nA timer app.";
    server.enqueue(FakeHttpReply::json(200, chatReply(specification)));
    server.enqueue(FakeHttpReply::json(
        200,
        chatReply("```json\n[{\"title\":\"A\",\"description\":\"a\"},{\"title\":\"B\",\"description\":\"b\"},"
                  "{\"title\":\"C\",\"description\":\"c\"}]\n```")));

    // The name "Timer" only labels the result; the requests checked below carry the description
    // and the specification.
    const auto result = waitFor(api.generateTaskList("Timer", "a timer app"));
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->name, "Timer");
    EXPECT_EQ(result->specification, specification);
    ASSERT_EQ(result->tasks.size(), 3);
    // Upper case and no braces, unlike the default output of QUuid::toString().
    const QRegularExpression upperUuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QRegularExpression internetTime("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$");
    for (int i = 0; i < 3; ++i) {
        const TaskItemResponse& task = result->tasks.at(i);
        EXPECT_EQ(task.title, QString(QChar('A' + i)));
        EXPECT_EQ(task.description, QString(QChar('a' + i)));
        EXPECT_EQ(task.status, "To Do");
        EXPECT_FALSE(task.isBookmarked);
        EXPECT_EQ(task.sortOrder, i);
        EXPECT_TRUE(upperUuid.match(task.id).hasMatch()) << task.id.toStdString();
        EXPECT_TRUE(internetTime.match(task.createdAt).hasMatch()) << task.createdAt.toStdString();
        // The whole list shares one timestamp. Reading the clock for each task could differ when a
        // second ticks over midway.
        EXPECT_EQ(task.createdAt, result->tasks.first().createdAt);
        EXPECT_EQ(task.updatedAt, task.createdAt);
    }

    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(
        sentMessages(0),
        (QJsonArray{QJsonObject{{"role", "system"}, {"content", TasksAPI::specificationSystemPrompt}},
                    QJsonObject{{"role", "user"},
                                {"content", "Create a detailed technical specification for: a timer app"}}}));
    // The first reply, unchanged, is the user message of the second request.
    EXPECT_EQ(sentMessages(1),
              (QJsonArray{QJsonObject{{"role", "system"}, {"content", TasksAPI::tasksSystemPrompt}},
                          QJsonObject{{"role", "user"}, {"content", specification}}}));
    // Nothing in the requests enforces the shape of the answer, so parseExtractedTasks has to
    // check it.
    for (const FakeHttpRequest& sent : server.requests())
        EXPECT_FALSE(QJsonDocument::fromJson(sent.body).object().contains("response_format"));
}

TEST_F(Tasks, GenerationStopsAtTheFirstFailure) {
    setKey(ProviderType::openAI, "k");
    server.enqueue(FakeHttpReply::json(500, R"({"error":{"message":"overloaded"}})"));
    const auto first = waitFor(api.generateTaskList("L", "x"));
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error().description(), "API Error (500): overloaded");
    // Still one request: a failed specification must not be followed by a request for tasks.
    EXPECT_EQ(server.requests().size(), 1);

    server.enqueue(FakeHttpReply::json(200, chatReply("spec")));
    // Both HTTP calls succeed this time, so the error can only come from parsing: the task has no
    // description.
    server.enqueue(FakeHttpReply::json(200, chatReply(R"([{"title":"only a title"}])")));
    const auto second = waitFor(api.generateTaskList("L", "x"));
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, ProviderError::Kind::decodingFailed);
}

TEST_F(Tasks, RewriteSendsTaskAndInstructionAndTrimsQuotesAndLineFeeds) {
    setKey(ProviderType::openAI, "k");
    struct Case {
        QString reply;
        QString text;
    };
    // Quotes and line feeds go from both ends, and so does a leading space, but a trailing tab or
    // carriage return stays. The apostrophe inside "It's" is kept because only the ends are
    // trimmed. A reply made up of nothing else becomes empty text and still counts as success.
    for (const Case& c : QList<Case>{{"\"Hello, world.\"\n\n", "Hello, world."},
                                     {"'It's done'", "It's done"},
                                     {" Tabbed\t", "Tabbed\t"},
                                     {"Ends in CR\r", "Ends in CR\r"},
                                     {"\"\n'", ""}}) {
        server.enqueue(FakeHttpReply::json(200, chatReply(c.reply)));
        const auto result = waitFor(api.updateTask("buy milk", "Make it formal"));
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->success);
        EXPECT_EQ(result->text, c.text);
    }
    // Each pass of the loop sends the same task and instruction, so checking the first request is
    // enough.
    EXPECT_EQ(sentMessages(0),
              (QJsonArray{QJsonObject{{"role", "system"}, {"content", TasksAPI::rewriteSystemPrompt}},
                          QJsonObject{{"role", "user"},
                                      {"content", "Task: buy milk\n\nInstruction: Make it formal"}}}));

    server.enqueue(FakeHttpReply::json(401, "{}"));
    // The body has no error message, so the generic "API Error" takes its place after the status
    // prefix.
    EXPECT_EQ(waitFor(api.updateTask("a", "b")).error().description(), "API Error (401): API Error");
}

TEST(TaskItemResponse, ConvertsToATaskItemWithFallbacks) {
    const QUuid list = QUuid::createUuid();
    const TaskItemResponse good{"6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                "T",
                                "D",
                                "In Progress",
                                true,
                                4,
                                "2025-03-01T14:05:09Z",
                                "2025-03-02T10:00:00+01:00"};
    const TaskItem item = good.toTaskItem(list);
    EXPECT_EQ(item.id, QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    EXPECT_EQ(item.title, "T");
    EXPECT_EQ(item.description, "D");
    EXPECT_EQ(item.status, TaskStatus::inProgress);
    EXPECT_TRUE(item.isBookmarked);
    EXPECT_EQ(item.sortOrder, 4);
    EXPECT_EQ(item.createdAt, QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC));
    // The offset is applied: 10:00 at +01:00 is 09:00 UTC.
    EXPECT_EQ(item.updatedAt, QDateTime(QDate(2025, 3, 2), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(item.listId, list);
    EXPECT_FALSE(item.isHighlighted);

    // The second of slack keeps the comparisons below true even if the fallback time is cut to
    // whole seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Bad fields are replaced one by one instead of failing the conversion: a new id, to do for
    // the unknown status "done", and the current time for both dates, since "2025-03-01" has no
    // time part.
    const TaskItem fallback =
        TaskItemResponse{"not-a-uuid", "T", "D", "done", false, 0, "yesterday", "2025-03-01"}.toTaskItem(
            list);
    EXPECT_FALSE(fallback.id.isNull());
    EXPECT_EQ(fallback.status, TaskStatus::todo);
    EXPECT_GE(fallback.createdAt, before);
    EXPECT_GE(fallback.updatedAt, before);

    EXPECT_EQ(TaskItemResponse::fromJson(good.toJson()), good);
    QJsonObject missing = good.toJson();
    missing.remove("updatedAt");
    // Reading JSON is stricter than toTaskItem: a missing field rejects the whole record.
    EXPECT_EQ(TaskItemResponse::fromJson(missing), std::nullopt);
}
