// Where the real program's dictations land and what they leave on the clipboard: a stale selection of
// another window, a failed and a cancelled dictation, terminals that paste with Shift+Insert, commands that
// did their work, and a chat server too slow for the watchdog.
#include "session/DictationFixture.h"

#include "storage/DataFolder.h"
#include "support/ChildProcess.h"
#include "support/DesktopNotices.h"
#include "support/RunningProgram.h"
#include "support/SqlProbe.h"
#include "tools/ToolSettingsStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QString clipboardText() {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

FakeHttpReply chatAnswer(const QString& content) {
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject reply{{"choices", QJsonArray{QJsonObject{{"message", message}}}}};
    return FakeHttpReply::json(200, QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

FakeHttpReply transcript(const QString& text) {
    return FakeHttpReply::json(200,
                               QJsonDocument(QJsonObject{{"text", text}}).toJson(QJsonDocument::Compact));
}

// What the server was asked, for a failure's message.
std::string paths(const FakeHttpServer& server) {
    QStringList seen;
    for (const FakeHttpRequest& request : server.requests())
        seen << QString::fromLatin1(request.method + " " + request.target);
    return seen.join(", ").toStdString();
}

bool isChat(const FakeHttpRequest& request) {
    return request.path().endsWith("/chat/completions");
}

// The dictation failures shown since the notice id.
QList<DesktopNotices::Notice> failuresSince(int id) {
    QList<DesktopNotices::Notice> failures;
    for (const DesktopNotices::Notice& notice : DesktopNotices::after(id, 1, 3s)) {
        if (notice.summary == "Dictation Failed")
            failures << notice;
    }
    return failures;
}

QByteArray primarySelection() {
    return runProgram("xclip", {"-o", "-selection", "primary"}).output;
}

// Another program holds PRIMARY with "stale words", as text highlighted long ago in another window.
void holdStalePrimary(ChildProcess& owner) {
    ASSERT_TRUE(owner.start("xclip", {"-quiet", "-selection", "primary"}));
    owner.process().write("stale words");
    owner.process().closeWriteChannel();
    ASSERT_TRUE(RunningProgram::until([] { return primarySelection() == "stale words"; }, 10000));
}

// Once its main window is up the program has grabbed its hotkeys.
void startUntilReady(RunningProgram& program) {
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.showsButton("Settings", 60000)) << "no main window";
}

} // namespace

TEST_F(Dictation, AStaleSelectionOfAnotherWindowIsNeitherEditedNorCopiedAndAFailureKeepsTheClipboard) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    UserDefaults::shared().setValue(ToolSettingsStore::aiEditEnabledKey, true);
    UserDefaults::shared().setValue("corvellan_preferred_llm_provider", "custom");
    QList<QByteArray> chats;
    bool failTranscription = false;
    server.setHandler([&](const FakeHttpRequest& request) {
        if (isChat(request)) {
            chats << request.body;
            return chatAnswer("Edited.");
        }
        if (failTranscription)
            return FakeHttpReply::json(500, R"({"error":{"message":"down"}})");
        return transcript("Tolva edit make it shorter");
    });
    // Another program holds PRIMARY with text highlighted long ago; the target has no selection.
    ChildProcess stale;
    ASSERT_NO_FATAL_FAILURE(holdStalePrimary(stale));
    leaveToTheProgram();
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(startUntilReady(program));

    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    EXPECT_TRUE(RunningProgram::until([&] { return target.text().trimmed() == "Edited."; }))
        << target.text().toStdString() << " after " << paths(server);
    ASSERT_EQ(chats.size(), 1);
    EXPECT_FALSE(chats[0].contains("stale words")) << chats[0].toStdString();
    EXPECT_TRUE(chats[0].contains("old clipboard")) << "the edit works on what the user copied";
    EXPECT_TRUE(RunningProgram::until([] { return clipboardText() == "old clipboard"; }, 10000))
        << clipboardText().toStdString();

    failTranscription = true;
    const int before = DesktopNotices::lastId();
    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    EXPECT_TRUE(RunningProgram::until([&] { return !failuresSince(before).isEmpty(); }));
    EXPECT_EQ(clipboardText(), "old clipboard");
    EXPECT_EQ(primarySelection(), "stale words");
}

TEST_F(Dictation, ACancelledDictationLeavesTheClipboardAsTheUserHadIt) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    ChildProcess stale;
    ASSERT_NO_FATAL_FAILURE(holdStalePrimary(stale));
    leaveToTheProgram();
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(startUntilReady(program));

    // Held while the speech plays, then cancelled from a second launch, as a desktop's binding does.
    ASSERT_NO_FATAL_FAILURE(speakWithTheKeyHeld());
    EXPECT_EQ(clipboardText(), "old clipboard") << "nothing was read onto the clipboard while held";
    const ProgramResult cancelled = runProgram(CORVELLAN_PROGRAM, {"--cancel-dictation"}, 30s);
    EXPECT_TRUE(cancelled.succeeded()) << cancelled.errorOutput.toStdString();
    ASSERT_TRUE(key("keyup"));

    // Nothing is to happen: a moment for a paste or a restore that should not come.
    RunningProgram::until([] { return false; }, 3000);
    EXPECT_EQ(clipboardText(), "old clipboard");
    EXPECT_EQ(primarySelection(), "stale words");
    EXPECT_EQ(target.text(), "");
    EXPECT_TRUE(server.requests().isEmpty()) << "sent: " << paths(server);

    // The next dictation goes out as usual and gives the clipboard back.
    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    EXPECT_TRUE(RunningProgram::until([&] { return target.text() == "Hello from the cloud "; }, 20000))
        << target.text().toStdString();
    EXPECT_TRUE(RunningProgram::until([] { return clipboardText() == "old clipboard"; }, 10000))
        << clipboardText().toStdString();
}

TEST_F(Dictation, AStockXtermAndUrxvtGetTheTextOnceAndTheClipboardComesBack) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    leaveToTheProgram();
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(startUntilReady(program));
    for (const QString terminal : {"xterm", "urxvt"}) {
        SCOPED_TRACE(terminal.toStdString());
        QTemporaryDir dir;
        const QString typed = dir.filePath("typed");
        // Raw mode hands every byte the terminal sends to cat, control bytes included.
        ChildProcess window;
        ASSERT_TRUE(window.start(terminal, {"-e", "sh", "-c", "stty raw -echo; exec cat > '" + typed + "'"}));
        const ProgramResult found = runProgram(
            "xdotool",
            {"search", "--sync", "--onlyvisible", "--pid", QString::number(window.process().processId())},
            10s);
        ASSERT_TRUE(found.succeeded());
        const QString windowId = QString::fromLatin1(found.output).section('\n', 0, 0);
        ASSERT_TRUE(runProgram("xdotool", {"windowfocus", "--sync", windowId}).succeeded());

        ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram(false));
        const auto contents = [&] {
            QFile file(typed);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        EXPECT_TRUE(RunningProgram::until([&] { return contents() == "Hello from the cloud "; }, 20000))
            << contents().toStdString();
        EXPECT_TRUE(RunningProgram::until([] { return clipboardText() == "old clipboard"; }, 10000))
            << clipboardText().toStdString();
        EXPECT_EQ(contents(), "Hello from the cloud ") << "pasted once, with no stray byte";
        keyRelease.waitForFinished(5000);
    }
}

TEST_F(Dictation, AFirstWordCreateIsPastedAndACreatedNoteIsNoFailure) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    QString spoken = "Create a reminder for Monday";
    server.setHandler([&](const FakeHttpRequest& request) {
        return isChat(request) ? chatAnswer(R"({"title":"Milk","voiceKey":"milk"})") : transcript(spoken);
    });
    const QString database = DataFolder::path() + "/app.sqlite3";
    leaveToTheProgram();
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(startUntilReady(program));

    const int before = DesktopNotices::lastId();
    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    EXPECT_TRUE(RunningProgram::until([&] { return target.text() == "Create a reminder for Monday "; }))
        << target.text().toStdString();
    // The paste's Ctrl is let go a moment after the text lands; a hotkey pressed before then would be
    // Ctrl+Super+period, which no grab takes, and its period would land in the target.
    EXPECT_TRUE(RunningProgram::until([] { return clipboardText() == "old clipboard"; }, 10000))
        << clipboardText().toStdString();

    spoken = "Tolva create note buy oat milk";
    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    EXPECT_TRUE(RunningProgram::until([&] {
        return SqlProbe(database).value("SELECT COUNT(*) FROM notes WHERE note_text = 'buy oat milk'") == "1";
    }));
    EXPECT_TRUE(failuresSince(before).isEmpty());
    EXPECT_EQ(target.text(), "Create a reminder for Monday ") << "the command's words are not pasted";
    EXPECT_EQ(clipboardText(), "old clipboard");
}

TEST_F(Dictation, AChatServerTooSlowForTheWatchdogDoesNotHoldUpTheNextDictation) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    UserDefaults::shared().setValue(ToolSettingsStore::assistantEnabledKey, true);
    UserDefaults::shared().setValue("corvellan_preferred_llm_provider", "custom");
    QString spoken = "Tolva assistant tell me a joke";
    server.setHandler([&](const FakeHttpRequest& request) {
        if (!isChat(request))
            return transcript(spoken);
        FakeHttpReply late = chatAnswer("A late joke.");
        late.delayMs = 60000;
        return late;
    });
    leaveToTheProgram();
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(startUntilReady(program));

    const int before = DesktopNotices::lastId();
    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    ASSERT_TRUE(RunningProgram::until([&] { return std::ranges::any_of(server.requests(), isChat); }, 20000));
    // The next dictation starts once the watchdog has given the first up, which a slow machine reaches later.
    const auto timedOut = [&] {
        return std::ranges::any_of(
            DesktopNotices::after(before, 1, 0s),
            [](const DesktopNotices::Notice& notice) { return notice.summary == "Processing Timeout"; });
    };
    ASSERT_TRUE(RunningProgram::until(timedOut, 40000)) << "the watchdog never gave the first dictation up";

    spoken = "Hello from the cloud";
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    // Held up by the first, it could not paste before the late reply, 35 s from now; the bound leaves a
    // slow machine room below that.
    EXPECT_TRUE(
        RunningProgram::until([&] { return target.text().trimmed() == "Hello from the cloud"; }, 30000))
        << target.text().toStdString();
    std::cout << "[ MEASURE  ] second dictation pasted " << sinceSecond.elapsed() << " ms after its start"
              << std::endl;
    EXPECT_FALSE(target.text().contains("late joke"));
}
