/*
 * Feeds spoken sentences to ParserService and checks what comes back and what was stored,
 * announced or asked of the model. A recognised note or task command returns an empty text, an
 * unusable one comes back unchanged, and a tool returns its answer or a readable error. Fake
 * replies are looked up by the system prompt of the request, so a test registers its reply before
 * it calls parse. Naming a note and titling a task go on after parse has returned, so tests of
 * these wait for a notification or a retitling. The Context carries the selection and pasteboard
 * text in and shows afterwards whether the pass used up the selection.
 */
#include "CommandsFixture.h"

#include "commands/ReplyWaits.h"
#include "core/Notifications.h"
#include "support/NotificationRecorder.h"
#include "tools/ToolSettingsStore.h"
#include "tools/VocabularyReplacement.h"

#include <QTest>

namespace {

// These are keys as well as prompts: a fake reply is registered under the exact system message and
// found again by it.
const QString namingPrompt = ParserService::namingPrompt;
const QString titlePrompt = ParserService::titlePrompt;
// Written out here, so another wording in the parser would leave the assistant tests without their
// reply.
const QString assistantPrompt = "You are a helpful assistant.";

using Parser = CommandsFixture;

// The probe joins the columns with bars, and an empty description leaves two bars side by side.
// The query has no ORDER BY, so compare it only where at most one note is expected.
QStringList noteRows(SqlProbe& sql) {
    return sql.rows("SELECT voice_key, description, note_text, category, is_bookmarked FROM notes");
}

TEST_F(Parser, WithoutADatabaseTheTranscriptGoesOutAsSpoken) {
    // /dev/null is a device and not a folder, so no database file can be opened below it and db()
    // stays null.
    DatabaseManager broken("/dev/null/no-folder");
    ASSERT_EQ(broken.db(), nullptr);
    ParserService::Services deps = services();
    // The fields are filled by position: the broken database replaces the first one and the last
    // five are left empty.
    ParserService withoutDatabase(ParserService::Services{
        broken, deps.defaults, deps.notes, deps.chat, deps.search, {}, {}, {}, {}, {}});
    ParserService::Context context{.capturedSelectedText = "kept", .pasteboardText = {}, .modeBudgetMs = -1};
    EXPECT_EQ(withoutDatabase.parseTranscription("Thank you for watching.", context),
              "Thank you for watching.");
    // The pass stopped before the step that takes the selection, so the caller still has it.
    EXPECT_EQ(context.capturedSelectedText, "kept");
}

// The words before the command are dropped: "Lost words." is neither returned nor stored.
// Capitals, the comma after the first word and the colon do not hinder recognition.
TEST_F(Parser, ACreatedNoteIsNamedByTheModelAndAnnounced) {
    NotificationRecorder notices;
    chatReplies.insert(namingPrompt, answer(R"({"title":"Oat milk","voiceKey":"oat milk"})"));
    ParserService::Context context{
        .capturedSelectedText = "selection", .pasteboardText = {}, .modeBudgetMs = -1};
    EXPECT_EQ(parse("Lost words. Tolva, create note: buy oat milk", context), "");
    EXPECT_EQ(context.capturedSelectedText, "selection"); // the pass ended early
    // parse has returned by now. The announcement waits for the naming reply, so the title and key
    // can be read from the row once it is posted.
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(Notifications::createNoteWithText), 1, 5000);
    EXPECT_EQ(noteRows(sql), QStringList{"oat milk|Oat milk|buy oat milk|General|0"});
    EXPECT_EQ(sql.value("SELECT list_id FROM notes"), StoredValue::uuidText(activeNoteList()));
    const Notification posted = notices.named(Notifications::createNoteWithText).first();
    EXPECT_EQ(posted.userInfo.value(NotificationKeys::noteText), "buy oat milk");
    EXPECT_EQ(posted.userInfo.value(NotificationKeys::noteId), sql.value("SELECT id FROM notes"));
    // Message 0 is the system prompt and message 1 the user's text, which holds only the note's
    // content without the command words.
    const QJsonArray naming = requestsWithPrompt(namingPrompt).first();
    EXPECT_EQ(naming.at(1).toObject().value("content").toString(), "buy oat milk");
}

TEST_F(Parser, AnUnusableNamingReplyKeepsTheDictatedKey) {
    NotificationRecorder notices;
    // Three ways to fail: a key of the wrong JSON type, a reply that is not JSON, and a refused
    // request. In the first the title is valid, yet it is dropped together with the bad key.
    for (const FakeHttpReply& reply : {answer(R"({"title":"T","voiceKey":7})"), answer("not json"),
                                       FakeHttpReply::json(401, R"({"error":{"message":"no"}})")}) {
        // Row and notices are cleared each round, otherwise the count of 1 could be met by the
        // round before.
        sql.exec("DELETE FROM notes");
        notices.clear();
        chatReplies.insert(namingPrompt, reply);
        EXPECT_EQ(parse("tolva create note call the bank"), "");
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(Notifications::createNoteWithText), 1, 5000);
        EXPECT_EQ(noteRows(sql), QStringList{"call the bank||call the bank|General|0"});
    }
}

// Both notes get the same slow reply. The first is edited while its naming is under way and the
// second is deleted, so a naming that wrote back the whole row would undo the edit or bring the
// second note back.
TEST_F(Parser, ALateNamingTouchesOnlyItsFieldsAndNeverRevivesADeletedNote) {
    NotificationRecorder notices;
    FakeHttpReply slow = answer(R"({"title":"Bank","voiceKey":"bank"})");
    // The delay must outlast both parse calls and the two SQL statements below, or the naming
    // would be finished before the rows change.
    slow.delayMs = 300;
    chatReplies.insert(namingPrompt, slow);
    EXPECT_EQ(parse("tolva create note call the bank"), "");
    EXPECT_EQ(parse("tolva create note second one"), "");
    sql.exec("UPDATE notes SET note_text = 'edited', is_bookmarked = 1, category = 'Work' "
             "WHERE note_text = 'call the bank'");
    sql.exec("DELETE FROM notes WHERE note_text = 'second one'");
    // Two announcements are expected although one note is gone: the count shows that both namings
    // have ended before the row is read.
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(Notifications::createNoteWithText), 2, 5000);
    // Key and description come from the reply, while text, category and bookmark keep the values
    // of the UPDATE.
    EXPECT_EQ(noteRows(sql), QStringList{"bank|Bank|edited|Work|1"});
}

// An empty result is not enough to tell a caller that a command ran, so handledCommand is checked
// on its own. It stays false for a command without content and for a sentence that merely
// resembles one.
TEST_F(Parser, OnlyACommandThatDidItsWorkCountsAsHandled) {
    struct Case {
        const char* transcript;
        bool handled;
    };
    // The copy command counts as handled even with nothing selected, because it then stores the
    // fixed text.
    for (const Case& c : {Case{"tolva create note buy milk", true}, Case{"tolva create task call mum", true},
                          Case{"tolva copy note", true}, Case{"Create a reminder for Monday", false},
                          Case{"tolva create note", false}, Case{"Thank you for watching.", false}}) {
        ParserService::Context context;
        parse(c.transcript, context);
        EXPECT_EQ(context.handledCommand, c.handled) << c.transcript;
    }
    EXPECT_EQ(parse("Create a reminder for Monday"), "Create a reminder for Monday");
}

TEST_F(Parser, ADeletedActiveNotesListFallsBackToTheNewestList) {
    // A fresh random id matches no stored list. Without a fallback the note would have no list to
    // go to and the command would be refused.
    UserDefaults::shared().setValue(NotesManager::activeListKey, StoredValue::uuidText(QUuid::createUuid()));
    ParserService::Context context;
    EXPECT_EQ(parse("tolva create note buy milk", context), "");
    EXPECT_TRUE(context.handledCommand);
    EXPECT_EQ(sql.value("SELECT list_id FROM notes"), StoredValue::uuidText(activeNoteList()));
}

// A create command needs both a text and a list to put it in. If either is lacking, the speaker's
// words come back unchanged and nothing is stored.
TEST_F(Parser, CreateCommandsWithoutContentOrListAreNotCommands) {
    EXPECT_EQ(parse("tolva create note"), "tolva create note");
    EXPECT_EQ(noteRows(sql), QStringList{});
    tasks.hasList = false;
    EXPECT_EQ(parse("tolva create task buy milk"), "tolva create task buy milk");
    EXPECT_TRUE(tasks.added.isEmpty());
}

TEST_F(Parser, CopyNoteStoresTheSelectionOrTheFixedText) {
    // Spaces and commas are cut from both ends, so " ,the selected words, " is stored as "the
    // selected words".
    ParserService::Context context{
        .capturedSelectedText = " ,the selected words, ", .pasteboardText = {}, .modeBudgetMs = -1};
    EXPECT_EQ(parse("Tolva, copy note.", context), "");
    // Copying uses up the selection, whereas creating a note leaves it in the context.
    EXPECT_EQ(context.capturedSelectedText, std::nullopt);
    EXPECT_EQ(parse("tolva copy note"), ""); // nothing selected
    // Sorted by text, because the order of the rows would otherwise be open.
    EXPECT_EQ(sql.rows("SELECT note_text FROM notes ORDER BY note_text"),
              (QStringList{ParserService::copyNoteFallback, "the selected words"}));

    // A selection that shrinks to nothing is not the same as no selection: the fixed text does not
    // step in and the command is refused.
    ParserService::Context onlyCommas{
        .capturedSelectedText = " , ,", .pasteboardText = {}, .modeBudgetMs = -1};
    EXPECT_EQ(parse("tolva copy note", onlyCommas), "tolva copy note");
    // The command must end the sentence; further words turn it back into ordinary text.
    EXPECT_EQ(parse("tolva copy note and more"), "tolva copy note and more");
    // Still the two notes from above, so neither refused command stored anything.
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM notes"), "2");
}

// A note is inserted by command under its key, while one of the category Substitute replaces its
// bare key anywhere in the text. "sig" is also the start of "sig long", so the longer key has to
// be tried first.
TEST_F(Parser, InsertNoteAndSubstituteNotesReplaceTheirKeys) {
    const QString address = addNote("my address", "1 Main Street");
    addNote("sig", "Best, Ana", "Substitute");
    addNote("sig long", "Best regards, Ana Lopez", "Substitute");
    addNote("good bye", "Ciao", "Substitute");
    // The inserted text takes the place of everything from the command to the end, so "please" is
    // lost.
    EXPECT_EQ(parse("Send it to tolva insert note my address please"), "Send it to 1 Main Street");
    EXPECT_EQ(parse("tolva insert note unknown key"), "tolva insert note unknown key");
    // With the shorter key first this would become "thanks Best, Ana long".
    EXPECT_EQ(parse("thanks sig long"), "thanks Best regards, Ana Lopez.");
    // After a substitution the punctuation is repaired: " ,bye" becomes ", bye" and a full stop
    // closes the sentence.
    EXPECT_EQ(parse("thanks sig ,bye"), "thanks Best, Ana, bye.");
    // Found only after normalisation: nothing replaced, yet the punctuation repair runs.
    EXPECT_EQ(parse("ok good, bye ,end"), "ok good, bye, end.");
    EXPECT_EQ(sql.value("SELECT uses FROM notes WHERE id = '" + address + "'"), "1");
    // One use each for "my address", "sig long" and "sig". The unknown key and "good bye", which
    // replaced nothing, do not count.
    EXPECT_EQ(notesUsed, 3);
}

// The task is stored at once with the spoken words as both title and description. The model's
// shorter title follows in a second step and is matched to the task by its id.
TEST_F(Parser, ACreatedTaskGoesOnTopShowsTheTasksAndIsTitledLater) {
    chatReplies.insert(titlePrompt, answer("Buy milk"));
    ParserService::Context context{
        .capturedSelectedText = "selection", .pasteboardText = {}, .modeBudgetMs = -1};
    EXPECT_EQ(parse("lost Tolva create, task: get some milk on the way", context), "");
    EXPECT_EQ(context.capturedSelectedText, "selection");
    ASSERT_EQ(tasks.added.size(), 1);
    const TaskItem& task = tasks.added.first();
    EXPECT_EQ(task.title, "get some milk on the way");
    EXPECT_EQ(task.description, "get some milk on the way");
    // Position 0 puts the new task above the others.
    EXPECT_EQ(task.sortOrder, 0);
    EXPECT_EQ(task.listId, tasks.listId);
    EXPECT_EQ(tasks.shown, 1);
    QTRY_COMPARE_WITH_TIMEOUT(tasks.retitled.size(), qsizetype(1), 5000);
    EXPECT_EQ(tasks.retitled, (QList<QPair<QUuid, QString>>{{task.id, "Buy milk"}}));
}

TEST_F(Parser, ATaskTheStoreRefusedIsNoCommand) {
    tasks.storeSucceeds = false;
    EXPECT_EQ(parse("tolva create task buy milk"), "tolva create task buy milk");
    EXPECT_EQ(tasks.shown, 0);
    // A title request would go out after parse has returned, so an immediate look at the server
    // would prove nothing.
    QTest::qWait(100);
    EXPECT_TRUE(requestsWithPrompt(titlePrompt).isEmpty());
}

// The retitling step runs even when the model refuses, and then passes on the spoken words. That
// call is also what the test can wait for.
TEST_F(Parser, ATaskWithoutAModelTitleKeepsItsWords) {
    chatReplies.insert(titlePrompt, FakeHttpReply::json(401, R"({"error":{"message":"bad key"}})"));
    EXPECT_EQ(parse("tolva create task call Bo"), "");
    QTRY_COMPARE_WITH_TIMEOUT(tasks.retitled.size(), qsizetype(1), 5000);
    EXPECT_EQ(tasks.retitled.first().second, "call Bo");
}

TEST_F(Parser, TheWatchdogAbortsTheNamingAndTitleAndALateReplyChangesNothing) {
    NotificationRecorder notices;
    for (const QString& prompt : {namingPrompt, titlePrompt}) {
        FakeHttpReply late = answer(prompt == namingPrompt ? R"({"title":"Bank","voiceKey":"bank"})" : "Mum");
        late.holdMidBody = true; // in flight until released
        chatReplies.insert(prompt, late);
    }
    // Both jobs share one object, so a single abandon() has to end two waits.
    const auto waits = std::make_shared<ReplyWaits>();
    ParserService::Context note{.capturedSelectedText = {}, .pasteboardText = {}, .waits = waits};
    ParserService::Context task{.capturedSelectedText = {}, .pasteboardText = {}, .waits = waits};
    EXPECT_EQ(parse("tolva create note call the bank", note), "");
    EXPECT_EQ(parse("tolva create task call mum", task), "");
    // Both requests must have reached the server first, or abandoning would not be tested on a
    // reply in flight.
    ASSERT_TRUE(server.waitForRequests(2));
    // The note is already stored, but it is announced only when its naming has ended.
    EXPECT_EQ(notices.count(Notifications::createNoteWithText), 0);

    waits->abandon(); // the dictation's watchdog fired
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(Notifications::createNoteWithText), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(tasks.retitled.size(), qsizetype(1), 5000);
    // Checked right after the abandonment and again after the late replies; both times the
    // dictated words must stand.
    const auto firstValues = [&] {
        EXPECT_EQ(noteRows(sql), QStringList{"call the bank||call the bank|General|0"});
        ASSERT_EQ(tasks.added.size(), 1);
        EXPECT_EQ(tasks.retitled, (QList<QPair<QUuid, QString>>{{tasks.added.first().id, "call mum"}}));
    };
    firstValues();

    server.releaseHeld(); // the replies would come now
    // Nothing is supposed to happen, so there is no event to wait for, only a span in which a late
    // reply could do damage.
    QTest::qWait(300);
    firstValues();
    EXPECT_EQ(notices.count(Notifications::createNoteWithText), 1);
    EXPECT_EQ(tasks.retitled.size(), 1);
}

// Positions count from 1. The pass is called directly, so the later steps of parse, such as added
// punctuation, do not blur the result.
TEST_F(Parser, TaskReferencesByPosition) {
    // The third title holds "$1" and a backslash, which must arrive literally and not be read as a
    // reference in a replacement pattern.
    tasks.tasks = {TaskItem{.title = "A"}, TaskItem{.title = "B", .description = "d"},
                   TaskItem{.title = "Cost $1 \\ each"}};
    // Fills the list up to ten, each title bearing its own position, so "task 10" shows that both
    // digits are read and not just the 1.
    for (int i = 4; i <= 10; ++i)
        tasks.tasks.append(TaskItem{.title = QString("T%1").arg(i)});
    // A description follows the title after a colon, and a full stop behind the number survives:
    // "2." gives "B: d.". The numbers 0 and 11 lie outside the ten tasks and leave the text as it
    // is.
    const QList<std::pair<QString, QString>> cases{
        {"see tolva insert task 2.", "see B: d."},
        {"see tolva insert task #1", "see A"},
        {"see tolva, insert task one now", "see A now"},
        {"tolva insert task 3", "Cost $1 \\ each"},
        {"tolva insert task 10", "T10"},
        {"tolva insert task 11", "tolva insert task 11"},
        {"tolva insert task 0", "tolva insert task 0"},
        {"xtolva insert task 1", "xtolva insert task 1"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parser->replaceTaskVoiceKeys(text), expected) << text.toStdString();
}

// Switches on all three tools and marks one provider as verified, on top of what the base fixture
// prepares. A test that needs a tool off has to undo this itself.
class Tools : public CommandsFixture {
protected:
    void SetUp() override {
        CommandsFixture::SetUp();
        for (const char* key : {ToolSettingsStore::assistantEnabledKey,
                                ToolSettingsStore::perplexityEnabledKey, ToolSettingsStore::aiEditEnabledKey})
            UserDefaults::shared().setValue(key, true);
        verified.insert("openai");
    }
};

TEST_F(Tools, TheAssistantAnswersTheQueryAfterTheKeptText) {
    chatReplies.insert(assistantPrompt, answer("Paris."));
    EXPECT_EQ(parse("Quick note. Tolva assistant what is the capital of France"), "Quick note. Paris.");
    // The opening "what is the" is cut from the question before it is sent.
    EXPECT_EQ(requestsWithPrompt(assistantPrompt).last().at(1).toObject().value("content").toString(),
              "capital of France");
    // A doubled first word belongs to the command and is not kept as text before it.
    EXPECT_EQ(parse("Tolva Tolva assistant hello there"), "Paris.");
    // Not commands: a key inside a word, and a key with nothing after it.
    EXPECT_EQ(parse("xtolva assistant hello"), "xtolva assistant hello");
    EXPECT_EQ(parse("tolva, assistant"), "tolva, assistant");
    // One request for each of the two real commands; the other two sentences asked nothing.
    EXPECT_EQ(requestsWithPrompt(assistantPrompt).size(), 2);
}

// The search reply is itself an assistant command. It is carried out only because the assistant
// pass reads the text after the search has put its result in.
TEST_F(Tools, WebSearchRunsFirstAndTheAssistantWorksOnItsResult) {
    searchReply = answer("tolva assistant say hi");
    chatReplies.insert(assistantPrompt, answer("hi"));
    // The first word, closed by a full stop, is kept as text here, unlike the doubled word without
    // one.
    EXPECT_EQ(parse("Tolva. Tolva perplexity weather in Oslo"), "Tolva. hi");
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().first().body)["model"].toString(), "sonar");
}

TEST_F(Tools, FailuresBecomeReadableTexts) {
    struct Case {
        QString name;
        std::function<void()> arrange;
        QString expectedPrefix;
    };
    const QString missing = "❌ Assistant: Missing API Key for OpenAI. Please add it in Settings Providers.";
    // The cases build on each other. The closed port is still set when the key is deleted, so the
    // last text shows that the key is checked before a connection is tried. A refused key (401)
    // reads the same as an absent one.
    const QList<Case> cases{
        {"401",
         [&] {
             chatReplies.insert(assistantPrompt, FakeHttpReply::json(401, R"({"error":{"message":"x"}})"));
         },
         missing},
        {"500",
         [&] {
             chatReplies.insert(assistantPrompt, FakeHttpReply::json(500, R"({"error":{"message":"down"}})"));
         },
         "❌ Assistant: API Error (500)"},
        {"closed port", [&] { chatBaseURL = "http://127.0.0.1:1/v1"; }, "❌ Assistant: "},
        {"no key", [&] { keychain.deleteAPIKey("openai"); }, missing},
    };
    for (const Case& c : cases) {
        c.arrange();
        const QString result = parse("tolva assistant tell me a joke");
        // Only the start is compared, since the wording of a connection error depends on the
        // system.
        EXPECT_TRUE(result.startsWith(c.expectedPrefix))
            << c.name.toStdString() << ": " << result.toStdString();
        // The bare prefix would also match the missing-key text, so that one is ruled out
        // separately.
        if (c.name == "closed port") {
            EXPECT_NE(result, missing);
        }
    }
    searchReply = FakeHttpReply::json(401, R"({"error":{"message":"x"}})");
    EXPECT_EQ(parse("tolva perplexity news"),
              "❌ Perplexity: Missing API Key for Perplexity. Please add it in Settings Providers.");
}

TEST_F(Tools, AIEditRewritesThePasteboardText) {
    const QString prompt = ParserService::editorPrompt();
    // Models like to wrap their answer in a code fence; the fence lines must not reach the user's
    // text.
    chatReplies.insert(prompt, answer("```text\nDear Sir,\n```"));
    ParserService::Context context{
        .capturedSelectedText = {}, .pasteboardText = "hey you", .modeBudgetMs = -1};
    EXPECT_EQ(parse("Tolva, edit make it formal", context), "Dear Sir,");
    EXPECT_EQ(requestsWithPrompt(prompt).last().at(1).toObject().value("content").toString(),
              "Instruction: make it formal\n\nText: hey you");
    // Without pasteboard text there is nothing to rewrite, and the user gets a fixed message
    // instead.
    EXPECT_EQ(parse("Tolva, edit make it formal"), ParserService::noTextToEdit);
    chatReplies.insert(prompt, FakeHttpReply::json(401, "{}"));
    // The context is used a second time. The key message, and not the one about missing text,
    // shows that the first edit left the pasteboard text in place.
    EXPECT_EQ(parse("tolva edit shorter", context),
              "❌ AI Edit: Missing API key. Please configure a provider in Settings → Providers.");
}

TEST_F(Tools, TheModeAppliesOnlyWhenNoToolActed) {
    QStringList rewritten;
    ParserService::Services deps = services();
    // Records what the mode receives and answers in capitals, so the result shows whether the mode
    // had its turn.
    deps.applyMode = [&rewritten](const QString& text) {
        rewritten << text;
        return QtFuture::makeReadyFuture(text.toUpper());
    };
    parser = std::make_unique<ParserService>(deps);
    QList<VocabularyReplacement> snippets{{.input = "pls", .replacement = "please"}};
    VocabularyReplacement::saveAll(UserDefaults::shared(), snippets);
    chatReplies.insert(assistantPrompt, answer("pls wait"));
    // The snippet is applied to the assistant's answer too, but the lower case shows that the mode
    // was passed over.
    EXPECT_EQ(parse("tolva assistant hello"), "please wait");
    ParserService::Context context{.capturedSelectedText = "sel", .pasteboardText = {}, .modeBudgetMs = -1};
    EXPECT_EQ(parse("pls come", context), "PLEASE COME");
    // The mode gets the text after the snippets, "please come" and not "pls come". The single
    // entry also proves it was not called for the assistant's answer.
    EXPECT_EQ(rewritten, QStringList{"please come"});
    // A pass that runs to its end uses up the selection.
    EXPECT_EQ(context.capturedSelectedText, std::nullopt);
}

// The preferred provider counts only while it is verified. Otherwise a verified one is taken, and
// with none verified the result is OpenAI.
TEST_F(Tools, PreferredProviderFallsBackToAVerifiedOne) {
    UserDefaults::shared().setValue("corvellan_preferred_llm_provider", "groq");
    verified = {"custom", "groq"};
    EXPECT_EQ(parser->preferredLLMProvider(), ProviderType(ProviderType::groq));
    verified = {"custom"};
    EXPECT_EQ(parser->preferredLLMProvider(), ProviderType(ProviderType::custom));
    verified = {};
    EXPECT_EQ(parser->preferredLLMProvider(), ProviderType(ProviderType::openAI));
}

TEST_F(Tools, NoToolSwitchedOnLeavesTheTextAlone) {
    // SetUp has switched the tools on, so each is turned off again here.
    for (const char* key : {ToolSettingsStore::assistantEnabledKey, ToolSettingsStore::perplexityEnabledKey,
                            ToolSettingsStore::aiEditEnabledKey})
        UserDefaults::shared().setValue(key, false);
    EXPECT_EQ(parse("tolva assistant hello"), "tolva assistant hello");
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
