/*
 * Runs dictations from the key press to the pasted text with the voice commands in between. Keys,
 * recorder, engines, delivery and clock are fakes, while the command processing, the notes and the
 * database are the application's own. The fake engine's answer goes from the coordinator to the
 * commands on their worker, and their result comes back to be delivered. Two kinds of time are in
 * play: deadlines follow the fake clock, which moves only through advance(), while the worker
 * needs real time, which the QTRY waits give it. A chat request stays open until the test resolves
 * the shared promise or the request is aborted.
 */
#include "DictationFakes.h"
#include "support/TestServices.h"

#include "commands/VoiceCommands.h"
#include "core/Notifications.h"
#include "notes/NotesManager.h"
#include "platform/UserDefaults.h"
#include "session/AppCoordinator.h"
#include "storage/DatabaseManager.h"
#include "support/FakePasteboard.h"
#include "support/NotificationRecorder.h"
#include "support/SqlProbe.h"
#include "tools/FilesManager.h"
#include "tools/ToolSettingsStore.h"
#include "tools/VocabularyReplacement.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A dictation whose transcript goes through the real voice commands on their worker; the assistant's chat
// answers when the test says.
class VoiceCommandsJoin : public ::testing::Test {
protected:
    // Declared first so that the database, notes and settings are still there while the commands
    // and the coordinator are taken down.
    TestServices services_{AppServices::Layer::features};

    void SetUp() override {
        // This replacement works as a marker: a transcript that passed through the commands reads
        // "fast fox", one that went around them still reads "quick fox".
        VocabularyReplacement::saveAll(UserDefaults::shared(), {{.input = "quick", .replacement = "fast"}});
        UserDefaults::shared().setValue(ToolSettingsStore::assistantEnabledKey, true);
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Services{recorder, feedback, delivery, engines, &hotkeys, nullptr, &commands,
                                     &services_.toolSettings()},
            clock, UserDefaults::shared());
    }
    void TearDown() override {
        // A worker may still be waiting for the chat, and waitForIdle() would then wait for it in
        // turn. The promise is therefore finished first; one that was never started or is already
        // finished is left alone.
        if (chat->future().isRunning()) {
            chat->addResult(QString("never used"));
            chat->finish();
        }
        commands.waitForIdle();
    }

    // Handling one event can post another, for example when a result passes from one object to the
    // next, so the queue is worked through three times. advance(0) handles events without moving
    // the clock.
    void advance(qint64 ms) {
        clock.advance(ms);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Holds the key for 2000 ms of fake time and answers the engine's request, so the first
    // recording of a test stops at 2000. On return the commands may still be at work on the
    // worker, and callers have to wait for the outcome.
    void dictate(const QString& text) {
        hotkeys.registered.at(DictationShortcut::holdToRecord).press();
        recorder.seconds = 2.0;
        advance(2000);
        hotkeys.registered.at(DictationShortcut::holdToRecord).release();
        advance(0);
        // The request must have arrived by now, as there is nothing to answer otherwise. The
        // assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(engines.pendingResult);
        engines.answer(Transcript{text, 2.0});
    }
    QStringList copies() const { return delivery.events.filter("copy("); }

    FakeClock clock;
    FakeRecorder recorder;
    FakeFeedback feedback;
    FakeDelivery delivery{clock};
    FakeEngines engines;
    FakeHotkeys hotkeys;
    // One promise serves the whole test: the chat function below starts it and hands out its
    // future, so isStarted() tells the test that the request has been made. It is declared before
    // commands, whose chat function uses it.
    std::shared_ptr<QPromise<ProviderCall::Result>> chat = std::make_shared<QPromise<ProviderCall::Result>>();
    VoiceCommands commands{ParserService::Services{.database = services_.database(),
                                                   .defaults = UserDefaults::shared(),
                                                   .notes = services_.notes(),
                                                   .chat =
                                                       [this](const QList<ParserService::ChatMessage>&,
                                                              ProviderType, std::optional<bool>) {
                                                           chat->start();
                                                           return chat->future();
                                                       },
                                                   .search = {},
                                                   .isProviderVerified = [](const QString&) { return true; },
                                                   .applyMode = {},
                                                   .incrementNotesUsed = {},
                                                   .tasks = {},
                                                   .followUp = {}},
                           services_.files(), services_.pasteboard()};
    // Declared last so that it is destroyed first, before the commands and the fakes it was given.
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace

TEST_F(VoiceCommandsJoin, TheCommandsResultIsDelivered) {
    dictate("quick fox");
    QTRY_COMPARE_WITH_TIMEOUT(coordinator->transcribedText(), QString("fast fox"), 5000);
    advance(1000);
    // The time is 2000, the moment the key was released: the commands took real time but no fake
    // time, and the copy was made before the clock moved on.
    EXPECT_EQ(copies(), QStringList{"copy(fast fox,1)@2000"});
}

TEST_F(VoiceCommandsJoin, TheCapturedSelectionIsHandedToTheCopyCommand) {
    delivery.capture = {.originalClipboardBeforeAIEdit = "before",
                        .successfullyCapturedSelectedText = true,
                        .capturedSelectedTextForCopy = "the chosen words"};
    NotificationRecorder notices;
    QList<AppState> states;
    // Each state is collected because success is passed through on the way back to idle, and
    // looking at the current state alone could miss it.
    QObject::connect(coordinator.get(), &AppCoordinator::appStateChanged,
                     [&](const AppState& state) { states << state; });
    dictate("Tolva, copy note.");
    // The command did the work: nothing to paste, the clipboard never changed, and no failure.
    QTRY_VERIFY_WITH_TIMEOUT(states.contains(AppState::success("")), 5000);
    advance(1000);
    EXPECT_EQ(coordinator->appState(), AppState::idle());
    EXPECT_FALSE(std::ranges::any_of(states, [](const AppState& s) { return s.is(AppState::Kind::error); }));
    EXPECT_EQ(notices.count(Notifications::showNotification), 0);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(delivery.events.filter("Restore").isEmpty()) << delivery.events.join(", ").toStdString();
    // The note holds the captured selection, not the spoken words "Tolva, copy note."
    EXPECT_EQ(SqlProbe(services_.database().db()).value("SELECT note_text FROM notes"), "the chosen words");
    ASSERT_EQ(engines.requests.first().mode, TranscriptionMode::cloud);
    EXPECT_TRUE(engines.saves.isEmpty()) << "no history row with empty text";
}

// The sentence begins like a command but none accepts it, so it has to come out unchanged and be
// pasted exactly once.
TEST_F(VoiceCommandsJoin, AFirstWordCreateThatNoCommandTakesIsPasted) {
    dictate("Create a reminder for Monday");
    QTRY_COMPARE_WITH_TIMEOUT(coordinator->transcribedText(), QString("Create a reminder for Monday"), 5000);
    advance(1000);
    EXPECT_EQ(copies().size(), 1);
}

TEST_F(VoiceCommandsJoin, FastModeSkipsTheCommandsButASmartkeyStillAsksItsTool) {
    SqlProbe(services_.database().db())
        .exec("UPDATE tool_settings SET is_enabled = 1 WHERE tool_id = 'fast_mode'");
    dictate("quick fox");
    // Checked without a wait: in fast mode the text is there as soon as the engine has answered.
    // "quick" is still in place, so the replacement was skipped along with the commands.
    EXPECT_EQ(coordinator->transcribedText(), "quick fox");

    engines.verifiedProviders = {"openai"};
    advance(1000); // past the start guard of the first recording
    // The steps of dictate() are repeated by hand because the assistant has its own key. Its
    // transcript "tell a joke" names no tool, so it is the key that sends it to the chat.
    hotkeys.registered.at(DictationShortcut::tolvaAssistant).press();
    advance(0);
    recorder.seconds = 2.0;
    advance(2000);
    hotkeys.registered.at(DictationShortcut::tolvaAssistant).release();
    advance(0);
    ASSERT_TRUE(engines.pendingResult);
    engines.answer(Transcript{"tell a joke", 2.0});
    QTRY_VERIFY_WITH_TIMEOUT(chat->future().isStarted(), 5000);
    chat->addResult(QString("a joke"));
    chat->finish();
    QTRY_COMPARE_WITH_TIMEOUT(coordinator->transcribedText(), QString("a joke"), 5000);
}

TEST_F(VoiceCommandsJoin, TheWatchdogAbortsTheRequestAndTheNextDictationRunsAtOnce) {
    NotificationRecorder notices;
    dictate("tolva assistant tell a joke");
    QTRY_VERIFY_WITH_TIMEOUT(chat->future().isStarted(), 5000);
    // The recording stopped at 2000, so this brings the clock to 22000, where the watchdog's time
    // is up.
    advance(20000);
    EXPECT_EQ(coordinator->appState(), AppState::idle());
    EXPECT_EQ(notices.count(Notifications::showNotification), 1);
    QTRY_VERIFY_WITH_TIMEOUT(chat->future().isCanceled(), 5000);

    // The chat never answers; the next dictation's job is not queued behind it, and an answer that
    // still came would not count.
    dictate("quick fox");
    // The replaced text arrives while the first chat is still unanswered, which shows that the
    // stuck job does not hold up the next one.
    QTRY_COMPARE_WITH_TIMEOUT(coordinator->transcribedText(), QString("fast fox"), 5000);
    chat->addResult(QString("a joke"));
    chat->finish();
    advance(1000);
    // The late answer was added to a cancelled future, and no copy may contain it.
    EXPECT_EQ(copies().filter("a joke"), QStringList{});
}

TEST_F(VoiceCommandsJoin, ANewNotesNamingIsAbortedAtItsDictationsDeadlineAndALateNameIsNotStored) {
    NotificationRecorder notices;
    dictate("tolva create note buy milk");
    QTRY_VERIFY_WITH_TIMEOUT(chat->future().isStarted(), 5000); // the naming
    // The dictation is over as soon as the note has been taken. Naming it goes on in the
    // background, so the chat is still open at this point.
    QTRY_COMPARE_WITH_TIMEOUT(coordinator->appState(), AppState::idle(), 5000);
    // The recording stopped at 2000: the watchdog's deadline is at 22000, and the waits outlast it by
    // the grace.
    advance(22000 + AppCoordinator::commandWaitGraceMs - 2001);
    EXPECT_FALSE(chat->future().isCanceled());
    advance(1);
    EXPECT_TRUE(chat->future().isCanceled()) << "the request is aborted";

    chat->addResult(QString(R"({"title":"Milk","voiceKey":"milk"})"));
    chat->finish();
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(Notifications::createNoteWithText), 1, 5000);
    // The row keeps "buy milk", taken from the spoken text, and an empty description after the
    // separator. The voice key "milk" from the late reply is nowhere to be seen.
    EXPECT_EQ(SqlProbe(services_.database().db()).rows("SELECT voice_key, description FROM notes"),
              QStringList{"buy milk|"});
}
