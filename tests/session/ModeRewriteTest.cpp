/*
 * Drives a dictation through the coordinator with the real mode processing service, whose chat
 * request is a promise held by the test. A press and release on the fake hotkeys make the
 * recording, the fake engine's answer supplies the transcript, and the processing service hands it
 * to the chat callback, which notes the text and the abort future. A test then lets the chat
 * answer in time, too late or not be asked, and reads the outcome from the coordinator and the
 * delivery log. Deadlines run on the fake clock.
 */
#include "DictationFakes.h"
#include "support/TestServices.h"

#include "modes/ModeCatalog.h"
#include "modes/ModeOverrideStore.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModeSelectionCoordinator.h"
#include "platform/UserDefaults.h"
#include "session/AppCoordinator.h"
#include "storage/DatabaseManager.h"
#include "support/SqlProbe.h"
#include "transcription/VoiceActivityDetector.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Reply = std::expected<QString, ProviderError>;

// Reports its one mode as the match whatever the context, so a rewrite happens without any real
// window in front.
class MatchedCatalog : public ModeCatalog {
public:
    Mode mode{.name = "Formal", .prompt = "Be formal", .apps = {"Text Editor"}, .websites = {}};
    QList<Mode> modes() const override { return {mode}; }
    std::optional<Mode> matchingModeForCurrentContext() override { return mode; }
};

// A dictation whose transcript the matched mode rewrites through a chat that answers when the test says.
class DictationRewrite : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::features};

    void SetUp() override {
        UserDefaults::shared().setValue(ModeProcessingService::stylesEnabledKey, true);
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Services{recorder, feedback, delivery, engines, &hotkeys, &processing, nullptr,
                                     &services_.toolSettings()},
            clock, UserDefaults::shared());
    }

    // Events are run after the clock has moved, so callbacks queued by the move finish before the
    // test looks. With 0 it delivers queued events and leaves the time alone.
    void advance(qint64 ms) {
        clock.advance(ms);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Hold, speak for two seconds, release, and let the engine answer.
    void dictate(const QString& text) {
        hotkeys.registered.at(DictationShortcut::holdToRecord).press();
        recorder.seconds = 2.0;
        advance(2000);
        hotkeys.registered.at(DictationShortcut::holdToRecord).release();
        advance(0);
        ASSERT_TRUE(engines.pendingResult);
        engines.answer(Transcript{text, 2.0});
        // The chat is asked asynchronously, so this waits in real time. The list is not cleared,
        // which makes the wait meaningful for one dictation per test.
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 2000);
    }
    QStringList copies() const { return delivery.events.filter("copy("); }

    FakeClock clock;
    FakeRecorder recorder;
    FakeFeedback feedback;
    FakeDelivery delivery{clock};
    FakeEngines engines;
    FakeHotkeys hotkeys;
    MatchedCatalog catalog;
    VoiceActivityDetector voiceActivity;
    ModeSelectionCoordinator selection{services_.modeOverride(), voiceActivity, &catalog};
    QStringList asked;
    std::optional<QFuture<void>> rewriteAbort; // the rewrite's request is aborted when this is cancelled
    // A promise can be finished once, so the fixture serves a single chat request.
    std::shared_ptr<QPromise<Reply>> chat = std::make_shared<QPromise<Reply>>();
    ModeProcessingService processing{
        selection, UserDefaults::shared(),
        [this](const QString& text, const QString&, const std::optional<QFuture<void>>& abortWhenCanceled) {
            asked << text;
            rewriteAbort = abortWhenCanceled;
            // Started but unfinished, the future stays pending until the test adds a result.
            chat->start();
            return chat->future();
        }};
    // Declared last, so it is destroyed before the services it was given.
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace

TEST_F(DictationRewrite, TheRewrittenTextIsDelivered) {
    dictate("hello world");
    EXPECT_EQ(coordinator->appState(), AppState::processing());
    chat->addResult(QString("Hello, world."));
    chat->finish();
    QTRY_COMPARE_WITH_TIMEOUT(coordinator->transcribedText(), QString("Hello, world."), 2000);
    advance(1000);
    // The clock stands at 3000 here, yet the copy is stamped 2000: the text went out when the
    // rewrite arrived.
    EXPECT_EQ(copies(), QStringList{"copy(Hello, world.,1)@2000"});
    // Goes well past the 19-second limit, so a deadline still armed would have cancelled the
    // request by now.
    advance(30000);
    EXPECT_FALSE(rewriteAbort && rewriteAbort->isCanceled())
        << "a rewrite that answered in time is not cancelled";
}

TEST_F(DictationRewrite, ASlowModelGivesUpBeforeTheWatchdogAndTheTranscriptGoesOut) {
    dictate("hello world");
    advance(18999); // the watchdog was armed when the recording stopped, at 2000
    EXPECT_EQ(coordinator->appState(), AppState::processing());
    // 2000 + 18999 + 1 puts the clock at 21000, exactly 19 seconds after the recording stopped,
    // and the plain transcript replaces the rewrite.
    advance(1);
    EXPECT_EQ(coordinator->transcribedText(), "hello world");
    EXPECT_EQ(coordinator->appState(), AppState::idle());
    advance(5000);
    EXPECT_EQ(copies(), QStringList{"copy(hello world,1)@21000"});
    ASSERT_TRUE(rewriteAbort);
    EXPECT_TRUE(rewriteAbort->isCanceled()) << "the request is aborted";
    // The late answer changes nothing.
    chat->addResult(QString("too late"));
    chat->finish();
    advance(100);
    EXPECT_EQ(coordinator->transcribedText(), "hello world");
}

TEST_F(DictationRewrite, FastModeSkipsTheRewrite) {
    SqlProbe(services_.database().db())
        .exec("UPDATE tool_settings SET is_enabled = 1 WHERE tool_id = 'fast_mode'");
    // The steps are written out because dictate() waits for the chat to be asked, which must not
    // happen here.
    hotkeys.registered.at(DictationShortcut::holdToRecord).press();
    recorder.seconds = 2.0;
    advance(2000);
    hotkeys.registered.at(DictationShortcut::holdToRecord).release();
    advance(0);
    engines.answer(Transcript{"as spoken", 2.0});
    EXPECT_EQ(coordinator->transcribedText(), "as spoken");
    // A request would come asynchronously, so the event loop gets 50 ms of real time before its
    // absence counts.
    QTest::qWait(50);
    EXPECT_TRUE(asked.isEmpty());
}
