// The program in the desktop session, used as a new user would: the Notes tab, its editor and its list
// sheets, pressed over the accessibility bus; what they stored is read from app.sqlite3 after quitting.
#include "platform/UserDefaults.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "providers/KeychainManager.h"
#include "storage/DataFolder.h"
#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"
#include "support/FakeHttpServer.h"
#include "support/Screenshots.h"
#include "support/SqlProbe.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

// Each test drives one child process of the real program. start() writes preferences, launches it
// and opens the Notes tab; the helpers below then act on it by process id and by the names shown
// on the accessibility bus. The window runs on its own time, so the steps poll until a deadline
// and do not assume a press has already taken effect.
class NotesInTheSession : public ::testing::Test {
protected:
    // This runs after a failed assertion too, so no program is left behind for the next test.
    void TearDown() override { quit(); }

    // The settings have to be in the file before the process exists, because the program gets them
    // from there and not from this object.
    void start(const QVariantMap& settings = {}) {
        {
            UserDefaults defaults(UserDefaults::defaultFilePath());
            for (auto it = settings.begin(); it != settings.end(); ++it)
                defaults.setValue(it.key(), it.value());
            // Written out here, and the object closed with its scope, before the program opens the
            // same file.
            defaults.sync();
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt otherwise switches its accessibility bridge on only when the desktop reports an
        // assistive technology; without the bridge there would be nothing on the bus to press.
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(CORVELLAN_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(5000));
        // This press does two jobs: it waits until the window is up and it switches to the tab. It
        // gets 60 seconds instead of the usual 20 because it covers the whole start of the
        // program.
        ASSERT_TRUE(QTest::qWaitFor([&] { return press("Notes"); }, 60000)) << "no Notes tab";
    }

    // May be called twice: a test quits early to read what was stored, and TearDown then finds the
    // process not running and returns.
    void quit() {
        if (program.state() == QProcess::NotRunning)
            return;
        // On Linux this sends SIGTERM, which leaves the program the chance to shut down in order;
        // it is killed only if it is still running ten seconds later.
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
    }

    // A single attempt with no waiting. Callers wrap it in qWaitFor, which repeats it until it
    // first returns true.
    bool press(const QString& button) { return AccessibleWindows::pressButton(program.processId(), button); }
    // Presses a button that appears once the screen has caught up.
    bool pressWhenThere(const QString& button) {
        return QTest::qWaitFor([&] { return press(button); }, 20000);
    }
    // The field is found by its accessible name, and the attempt is repeated because the editor
    // may still be opening. "Note" names both the button that opens the editor and the text field
    // in it.
    bool type(const QString& field, const QString& text) {
        return QTest::qWaitFor([&] { return AccessibleWindows::setText(program.processId(), field, text); },
                               20000);
    }
    // The label must equal the given text in full, since contains() here searches a list of labels
    // and not inside one string. No answer for the button counts as not there yet.
    bool labelBeside(const QString& button, const QString& label) {
        return QTest::qWaitFor(
            [&] {
                const auto labels = AccessibleWindows::labelsBesideButton(program.processId(), button);
                return labels && labels->contains(label);
            },
            20000);
    }

    // The note editor has slid out and gone.
    bool editorGone() {
        return QTest::qWaitFor(
            [&] { return !AccessibleWindows::descriptionOf(program.processId(), "Note editor"); }, 20000);
    }

    // Opens the file the program itself uses. While the program runs, the tests ask through
    // rowsOnceThere, as a press may not have been stored yet; after quit() a plain rows() is
    // enough.
    static SqlProbe database() { return SqlProbe(QDir(DataFolder::path()).filePath("app.sqlite3")); }

    // A process can own several X windows, so the ids found by xdotool are tried in turn and the
    // first one of the main window's width is saved. If none fits, no picture is saved and the
    // test goes on.
    void screenshot(const QString& name) {
        const ProgramResult found =
            runProgram("xdotool", {"search", "--pid", QString::number(program.processId())});
        for (const QString& id : QString::fromUtf8(found.output).split('\n', Qt::SkipEmptyParts)) {
            const QString info = QString::fromUtf8(runProgram("xwininfo", {"-id", id.trimmed()}).output);
            // The word boundary keeps a longer number out: a width of 1020 matches, 10200 does
            // not.
            if (QRegularExpression(R"(Width:\s+1020\b)").match(info).hasMatch()) {
                Screenshots::save(QGuiApplication::primaryScreen()->grabWindow(id.trimmed().toULongLong()),
                                  name);
                return;
            }
        }
    }

    QProcess program;
};

// The body of a chat completion with a single choice. The content goes in unchanged, so quotes
// passed by a test are part of the model's answer.
QByteArray chatReply(const QString& content) {
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject choice{{"index", 0}, {"message", message}, {"finish_reason", "stop"}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

} // namespace

TEST_F(NotesInTheSession, TheFirstNoteLandsTrimmedInMyNotes) {
    start();
    ASSERT_TRUE(pressWhenThere("Note"));
    ASSERT_TRUE(type("Title", "  Shopping list  "));
    ASSERT_TRUE(type("Note", "milk, eggs and bread"));
    ASSERT_TRUE(pressWhenThere("Create"));
    const QString stored = "SELECT count(*) FROM notes WHERE note_text = 'milk, eggs and bread'";
    // The press on Create returns before the row exists, so the count is awaited until it is 1.
    ASSERT_EQ(database().rowsOnceThere(stored, {"1"}), QStringList{"1"});
    // The editor has slid out and the card shows.
    ASSERT_TRUE(editorGone());
    screenshot("notes-first-note");
    quit();

    // The four values are joined with a bar and split again below, which works because none of
    // them contains a bar.
    const QStringList rows = database().rows(
        "SELECT l.name || '|' || n.description || '|' || n.sort_order || '|' || n.id FROM notes n "
        "JOIN note_lists l ON l.id = n.list_id WHERE n.note_text = 'milk, eggs and bread'");
    ASSERT_EQ(rows.size(), 1);
    const QStringList fields = rows.first().split('|');
    EXPECT_EQ(fields[0], "My Notes");
    EXPECT_EQ(fields[1], "Shopping list");
    EXPECT_EQ(fields[2], "0");
    // Ids are stored in upper case with hyphens: 32 hex digits and 4 hyphens make the 36
    // characters checked next.
    EXPECT_EQ(fields[3], fields[3].toUpper());
    EXPECT_EQ(fields[3].size(), 36);
}

TEST_F(NotesInTheSession, ARewriteReplacesTheTextAndOnlySaveStoresIt) {
    FakeHttpServer server;
    server.enqueue(FakeHttpReply::json(401, R"({"error":{"message":"Invalid API key"}})"));
    // The answer comes wrapped in quotes, while the stored note is expected as Buy milk. without
    // them, so this also covers their removal.
    server.enqueue(FakeHttpReply::json(200, chatReply("\"Buy milk.\"")));
    {
        // The custom provider's key, in the session's keyring where the program looks for it.
        QtKeychainSecretStore keyring;
        // Must be the file that start() and the program use; the scope ends before start() writes
        // to it.
        UserDefaults defaults(UserDefaults::defaultFilePath());
        KeychainManager keychain(keyring, defaults);
        // The keyring is used off the GUI thread.
        ASSERT_TRUE(QtConcurrent::run([&] { return keychain.setAPIKey("custom", "test-key"); }).result());
    }
    // The preferred provider has the same name, "custom", as the key stored above, and its base
    // address leads to the fake server, so both requests end up there.
    start({{"corvellan_provider_verified_openai", true},
           {"corvellan_preferred_llm_provider", "custom"},
           {"customProvider.baseURL", server.url("/v1").toString()},
           {"customProvider.modelName", "test-model"}});
    ASSERT_TRUE(pressWhenThere("Note"));
    ASSERT_TRUE(type("Note", "we need to buy some milk today"));
    ASSERT_TRUE(type("AI Command", "shorter"));
    ASSERT_TRUE(pressWhenThere("Create with AI"));
    ASSERT_TRUE(server.waitForRequests(1, 20000))
        << AccessibleWindows::labelsBesideButton(program.processId(), "Create with AI")
               .value_or(QStringList{"no such button"})
               .join(" | ")
               .toStdString();
    // The failure shows beside the field; text and command stay for another try.
    ASSERT_TRUE(labelBeside("Create with AI", "API Error (401): Invalid API key"));

    // Nothing is typed again before this second press, so the request checked below also proves
    // that the failed try kept the text and the command.
    ASSERT_TRUE(pressWhenThere("Create with AI"));
    ASSERT_TRUE(server.waitForRequests(2, 20000));
    const QJsonArray messages =
        QJsonDocument::fromJson(server.requests()[1].body).object().value("messages").toArray();
    // Asserted, not expected, because the lines below index both messages.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0]["role"].toString(), "system");
    EXPECT_EQ(messages[0]["content"].toString(),
              "You are a helpful AI editor. Follow the user's instruction to edit the text. Return ONLY the "
              "edited text with no surrounding quotes, no explanations, and no additional formatting.");
    EXPECT_EQ(messages[1]["role"].toString(), "user");
    // The note's text and the command as typed; the prefix before the text is the rewrite service's own.
    EXPECT_TRUE(messages[1]["content"].toString().endsWith(
        ": we need to buy some milk today\n\nInstruction: shorter"))
        << messages[1]["content"].toString().toStdString();
    // The reply is in the editor, the command cleared; nothing is stored until Create.
    ASSERT_TRUE(pressWhenThere("Create"));
    EXPECT_EQ(
        database().rowsOnceThere("SELECT note_text FROM notes WHERE note_text = 'Buy milk.'", {"Buy milk."}),
        QStringList{"Buy milk."});
    quit();
    // The pattern fits the text as typed but not the rewritten one, so an empty result means the
    // first wording was never left in the table.
    EXPECT_EQ(database().rows("SELECT note_text FROM notes WHERE note_text LIKE '%milk today%'"),
              QStringList{});
    EXPECT_EQ(database().rows("SELECT note_text FROM notes WHERE note_text = 'Buy milk.'"),
              QStringList{"Buy milk."});
}

TEST_F(NotesInTheSession, ANewListBecomesActiveAndDeletingItTakesItsNotes) {
    start();
    // The accessible name begins with a space, and the text here has to match it.
    ASSERT_TRUE(pressWhenThere(" List"));
    ASSERT_TRUE(type("Notes list name", "  Work  "));
    ASSERT_TRUE(pressWhenThere("Create List"));
    ASSERT_TRUE(pressWhenThere("Note"));
    ASSERT_TRUE(type("Note", "a note at work"));
    ASSERT_TRUE(pressWhenThere("Create"));
    // The test never picks a list for the note. Finding it under Work shows that creating the list
    // made it active, and that the typed name lost its outer spaces.
    EXPECT_EQ(database().rowsOnceThere("SELECT l.name FROM notes n JOIN note_lists l ON l.id = n.list_id "
                                       "WHERE n.note_text = 'a note at work'",
                                       {"Work"}),
              QStringList{"Work"});

    // Three presses: open the list's sheet, ask for the deletion, then confirm it under the longer
    // name "Delete List".
    ASSERT_TRUE(pressWhenThere("Edit"));
    ASSERT_TRUE(pressWhenThere("Delete"));
    ASSERT_TRUE(pressWhenThere("Delete List"));
    ASSERT_EQ(database().rowsOnceThere("SELECT count(*) FROM note_lists WHERE name = 'Work'", {"0"}),
              QStringList{"0"});
    // With Work gone, the newest remaining list is the one expected to become active.
    const QStringList newest = database().rows("SELECT id FROM note_lists ORDER BY created_at DESC LIMIT 1");
    ASSERT_EQ(newest.size(), 1);
    // The preferences file is written a moment after the change.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // A new UserDefaults for every poll, so the answer does not rest on values an earlier
            // object has read.
            return UserDefaults(UserDefaults::defaultFilePath()).stringValue("activeNotesList") == newest[0];
        },
        20000));
    quit();
    // Asked again after quitting, so that nothing written during shutdown can have brought the
    // list or its note back.
    EXPECT_EQ(database().rows("SELECT count(*) FROM note_lists WHERE name = 'Work'"), QStringList{"0"});
    EXPECT_EQ(database().rows("SELECT count(*) FROM notes WHERE note_text = 'a note at work'"),
              QStringList{"0"});
    EXPECT_EQ(UserDefaults(UserDefaults::defaultFilePath()).stringValue("activeNotesList"), newest[0]);
}

TEST_F(NotesInTheSession, ARowOfTheListIsBookmarkedAndOpenedOverTheAccessibilityBus) {
    // Card view is set explicitly, because the test goes on to press the button that switches to
    // the list.
    start({{"notesViewMode", "card"}});
    ASSERT_TRUE(pressWhenThere("Note"));
    ASSERT_TRUE(type("Title", "Packing list"));
    ASSERT_TRUE(type("Note", "tent and stove"));
    ASSERT_TRUE(pressWhenThere("Create"));
    ASSERT_TRUE(editorGone()); // text typed later must not land in the closing editor
    ASSERT_TRUE(pressWhenThere("Switch to list view"));
    const auto pid = program.processId();
    // The search is narrowed to the row named after the note, as a bookmark button's name alone
    // does not say which note it belongs to.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AccessibleWindows::pressButtonWithin(pid, "Packing list", "Add bookmark"); }, 20000))
        << AccessibleWindows::describe(pid).join(" | ").toStdString();
    // The button changes its name once the bookmark is set; waiting for that keeps the edit below
    // from overtaking it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AccessibleWindows::hasButtonWithin(pid, "Packing list", "Remove bookmark"); }, 20000));

    // The row's title and text open it in the editor.
    ASSERT_TRUE(pressWhenThere("Packing list"));
    ASSERT_TRUE(type("Note", "tent, stove and map"));
    // A press over the bus clicks a moment later: the save has happened once the new text is stored,
    // and it is still there after the program has quit.
    ASSERT_TRUE(pressWhenThere("Save"));
    // Both columns in one value: the leading 1 shows that saving the new text did not clear the
    // bookmark.
    const QString stored =
        "SELECT is_bookmarked || '|' || note_text FROM notes WHERE description = 'Packing list'";
    EXPECT_EQ(database().rowsOnceThere(stored, {"1|tent, stove and map"}),
              QStringList{"1|tent, stove and map"});
    quit();
    EXPECT_EQ(database().rows(stored), QStringList{"1|tent, stove and map"});
}
