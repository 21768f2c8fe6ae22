#include "DictationFakes.h"
#include "support/TestServices.h"

#include "commands/VoiceCommands.h"
#include "core/Notifications.h"
#include "notes/NotesManager.h"
#include "platform/UserDefaults.h"
#include "session/AppCoordinator.h"
#include "storage/DatabaseManager.h"
#include "storage/FilesManager.h"
#include "support/FakePasteboard.h"
#include "support/NotificationRecorder.h"
#include "support/SqlProbe.h"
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
    TestServices services_{AppServices::Layer::features};

    void SetUp() override {
        VocabularyReplacement::saveAll(UserDefaults::shared(), {{.input = "quick", .replacement = "fast"}});
        UserDefaults::shared().setValue(ToolSettingsStore::assistantEnabledKey, true);
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Services{recorder, feedback, delivery, engines, &hotkeys, nullptr, &commands},
            clock, UserDefaults::shared());
    }
    void TearDown() override {
        if (chat->future().isRunning()) {
            chat->addResult(QString("never used"));
            chat->finish();
        }
        commands.waitForIdle();
    }

    void advance(qint64 ms) {
        clock.advance(ms);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void dictate(const QString& text) {
        hotkeys.registered.at(DictationShortcut::holdToRecord).press();
        recorder.seconds = 2.0;
        advance(2000);
        hotkeys.registered.at(DictationShortcut::holdToRecord).release();
        advance(0);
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
    std::shared_ptr<QPromise<ProviderCall::Result>> chat = std::make_shared<QPromise<ProviderCall::Result>>();
    VoiceCommands commands{ParserService::Services{.database = DatabaseManager::shared(),
                                                   .defaults = UserDefaults::shared(),
                                                   .notes = NotesManager::shared(),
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
                           FilesManager::shared(), services_.pasteboard()};
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace

TEST_F(VoiceCommandsJoin, TheCommandsResultIsDelivered) {
    dictate("quick fox");
    QTRY_COMPARE_WITH_TIMEOUT(coordinator->transcribedText(), QString("fast fox"), 5000);
    advance(1000);
    EXPECT_EQ(copies(), QStringList{"copy(fast fox,1)@2000"});
}

TEST_F(VoiceCommandsJoin, TheCapturedSelectionIsHandedToTheCopyCommand) {
    delivery.capture = {.originalClipboardBeforeAIEdit = "before",
                        .successfullyCapturedSelectedText = true,
                        .capturedSelectedTextForCopy = "the chosen words"};
    dictate("Tolva, copy note.");
    // The command leaves nothing to paste: the dictation ends as an empty one, the clipboard goes back.
    QTRY_VERIFY_WITH_TIMEOUT(coordinator->appState().is(AppState::Kind::error), 5000);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(delivery.events.filter("scheduleRestore").size(), 1);
    EXPECT_EQ(SqlProbe(DatabaseManager::shared().db()).value("SELECT note_text FROM notes"),
              "the chosen words");
}

TEST_F(VoiceCommandsJoin, FastModeSkipsTheCommands) {
    SqlProbe(DatabaseManager::shared().db())
        .exec("UPDATE tool_settings SET is_enabled = 1 WHERE tool_id = 'fast_mode'");
    dictate("quick fox");
    EXPECT_EQ(coordinator->transcribedText(), "quick fox");
}

TEST_F(VoiceCommandsJoin, AnAnswerLaterThanTheWatchdogIsNeverPasted) {
    NotificationRecorder notices;
    dictate("tolva assistant tell a joke");
    QTRY_VERIFY_WITH_TIMEOUT(chat->future().isStarted(), 5000);
    advance(20000);
    EXPECT_EQ(coordinator->appState(), AppState::idle());
    EXPECT_EQ(notices.count(Notifications::showNotification), 1);
    // A new dictation has begun when the old answer comes in.
    hotkeys.registered.at(DictationShortcut::holdToRecord).press();
    advance(100);
    chat->addResult(QString("a joke"));
    chat->finish();
    commands.waitForIdle();
    QTest::qWait(50);
    advance(1000);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_NE(coordinator->transcribedText(), "a joke");
}
