/*
 * Gives the command tests a ParserService on a real test database, with tasks kept in memory and
 * chat and search answered by a fake server. A test fills chatReplies, searchReply, tasks or
 * verified, calls parse(), then looks at the database, the recorded requests or what the task
 * store noted down. The parse runs on a pool thread while the test's own thread serves the
 * network, so state touched from both sides needs care, and TearDown waits for requests that are
 * still running.
 */
#pragma once

#include "cloud/CloudTestFixture.h"
#include "cloud/FutureWait.h"
#include "cloud/OpenAIService.h"
#include "cloud/PerplexityService.h"
#include "commands/ParserService.h"
#include "core/StoredValue.h"
#include "notes/NotesManager.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "support/SqlProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent>

// The task store as the parser sees it: one list in memory, and what the parser did with it.
struct FakeTaskStore {
    QUuid listId = QUuid::createUuid();
    QList<TaskItem> tasks;
    // Set to false to act as if there were no active list: the parser then gets nullopt.
    bool hasList = true;
    // Set to false to make addTask report failure; the task is then not recorded.
    bool storeSucceeds = true;
    // A record for the test to read. Neither this nor retitled changes tasks, so a later look at
    // the active list still shows what the test put there.
    QList<TaskItem> added;
    QList<QPair<QUuid, QString>> retitled;
    // Atomic because the hook may run on the pool thread that parse() uses while the test reads
    // the count.
    std::atomic<int> shown = 0;

    // The hooks keep a pointer to this store, so it must stay in place for as long as a parser
    // holds them.
    ParserService::Tasks hooks() {
        return {.activeTaskList = [this]() -> std::optional<TaskList> {
                    if (!hasList)
                        return std::nullopt;
                    // Built anew at each call, so changes a test makes to tasks between two parses
                    // are seen.
                    return TaskList{.id = listId, .name = "Default", .tasks = tasks};
                },
                .addTask =
                    [this](const TaskItem& task) {
                        if (storeSucceeds)
                            added.append(task);
                        return storeSucceeds;
                    },
                .retitle =
                    [this](const QUuid& id, const QString& title, const QDateTime&) {
                        retitled.append({id, title});
                        return true;
                    },
                .storeChanged = {},
                .showTasks = [this] { ++shown; }};
    }
};

// A parser on the test's database, with chat and web search answered by a fake server: chat replies by
// the request's system prompt, search replies from searchReply.
class CommandsFixture : public CloudTestFixture {
protected:
    void SetUp() override {
        // Reads chatBaseURL at each call, so a test can redirect chat after SetUp has run.
        chat.setBaseURLResolver([this](ProviderType) { return chatBaseURL; });
        search.setEndpoint(server.url("/search"));
        server.setHandler([this](const FakeHttpRequest& request) {
            if (request.path() == "/search")
                return searchReply;
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QString system = body["messages"].toArray().first()["content"].toString();
            // The reply is found by the exact text of the system prompt. A prompt nobody scripted
            // gets a 500 reading "no script", so an unexpected request shows up as an error
            // instead of a plausible answer.
            return chatReplies.value(system,
                                     FakeHttpReply::json(500, R"({"error":{"message":"no script"}})"));
        });
        setKey(ProviderType::openAI, "sk-test");
        setKey(ProviderType::perplexity, "pp-test");
        parser = std::make_unique<ParserService>(services());
    }

    // A parse does not wait for every request it starts (a new note is named later), and those requests
    // read this fixture: they end before it goes.
    void TearDown() override {
        // Goes by index and checks the size again each round, because more requests may be added
        // to chats while an earlier one is awaited.
        for (qsizetype i = 0;; ++i) {
            QFuture<ProviderCall::Result> reply;
            {
                // Held just long enough to copy one future. Waiting with the mutex locked could
                // block the chat hook on another thread, which needs it to add its own request.
                const QMutexLocker lock(&chatsMutex);
                if (i >= chats.size())
                    break;
                reply = chats[i];
            }
            try {
                waitFor(reply);
            } catch (const std::runtime_error& error) {
                // An aborted request ends without a result; one that never ended is a fault.
                if (!reply.isFinished())
                    ADD_FAILURE() << error.what();
            }
        }
        // Work on the pool may still use the fixture after the replies have ended, so it has to
        // finish before the members are destroyed.
        QThreadPool::globalInstance()->waitForDone();
    }

    ParserService::Services services() {
        return {.database = services_.database(),
                .defaults = UserDefaults::shared(),
                .notes = services_.notes(),
                .chat =
                    [this](const QList<ParserService::ChatMessage>& messages, ProviderType provider,
                           std::optional<bool> json) {
                        // nullopt leaves the choice of model to the settings. The request is
                        // started before the lock is taken, so the mutex guards the list alone.
                        auto reply = chat.chat(messages, provider, std::nullopt, json);
                        const QMutexLocker lock(&chatsMutex);
                        chats.append(reply);
                        return reply;
                    },
                .search = [this](const QString& query, const QString& model,
                                 bool sources) { return search.search(query, model, sources); },
                .isProviderVerified = [this](const QString& id) { return verified.contains(id); },
                .applyMode = {},
                .incrementNotesUsed = [this](int count) { notesUsed += count; },
                .tasks = tasks.hooks(),
                .followUp = {}};
    }

    // Chat and search replies share this shape, so it serves both. Building it through
    // QJsonDocument escapes quotes and newlines in content, which pasted text would not.
    static FakeHttpReply answer(const QString& content) {
        const QJsonObject message{{"role", "assistant"}, {"content", content}};
        const QJsonObject reply{{"choices", QJsonArray{QJsonObject{{"message", message}}}}};
        return FakeHttpReply::json(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }

    // One pass off the GUI thread, as in a dictation, while this thread answers the network.
    QString parse(const QString& text, ParserService::Context& context) {
        // text is copied into the task, while context is captured by reference so that what the
        // parse changes in it reaches the caller.
        return waitFor(
            QtConcurrent::run([this, text, &context] { return parser->parseTranscription(text, context); }));
    }
    // Starts from a fresh context each time; a test that carries state from one pass to the next
    // uses the overload above.
    QString parse(const QString& text) {
        ParserService::Context context;
        return parse(text, context);
    }

    // Needs an active note list, since the result is used without a check.
    QUuid activeNoteList() { return services_.notes().activeList()->id; }
    // Returns the id in the text form given by StoredValue, ready to compare with what a query
    // reads. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
    QString addNote(const QString& voiceKey, const QString& text, const QString& category = "General") {
        NoteItem note;
        note.id = QUuid::createUuid();
        note.listId = activeNoteList();
        note.voiceKey = voiceKey;
        note.noteText = text;
        note.category = category;
        EXPECT_TRUE(services_.notes().insertNote(note));
        return StoredValue::uuidText(note.id);
    }
    // The messages of the requests whose system prompt is prompt.
    QList<QJsonArray> requestsWithPrompt(const QString& prompt) const {
        // Goes by the prompt alone and ignores the path, so a search request with the same system
        // message would be counted too.
        QList<QJsonArray> found;
        for (const FakeHttpRequest& request : server.requests()) {
            const QJsonArray messages = QJsonDocument::fromJson(request.body).object()["messages"].toArray();
            if (!messages.isEmpty() && messages.first()["content"].toString() == prompt)
                found.append(messages);
        }
        return found;
    }

    SqlProbe sql{services_.database().db()};
    QString chatBaseURL = server.url("/v1").toString();
    OpenAIService chat{keychain, UserDefaults::shared(), services_.http()};
    PerplexityService search{keychain, services_.http()};
    QHash<QString, FakeHttpReply> chatReplies;
    FakeHttpReply searchReply = answer("sunny");
    // Empty at first, so no provider counts as verified until a test adds its id.
    QSet<QString> verified;
    std::atomic<int> notesUsed = 0;
    FakeTaskStore tasks;
    std::unique_ptr<ParserService> parser;
    QMutex chatsMutex;
    QList<QFuture<ProviderCall::Result>> chats; // every chat request made, by chatsMutex
};
