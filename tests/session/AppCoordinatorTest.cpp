/*
 * Drives an AppCoordinator through whole dictations, with fakes for the recorder, feedback,
 * delivery, engines and hotkeys and a clock the tests move by hand. A press or toggle starts the
 * fake recorder, a release or second toggle stops it and sends a request to the engines, and
 * engines.answer hands back the result. The tests then compare the coordinator's states, the
 * posted notifications, the saves and the delivery events, whose text ends in "@" and the clock
 * time in milliseconds. Recording length and clock are separate: recorder.seconds must be set
 * before the stop, while advance fires whatever is due by time. Settings are written before the
 * recording they are meant to affect.
 */
#include "DictationFakes.h"
#include "support/TestServices.h"

#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/AppCoordinator.h"
#include "settings/SettingsManager.h"
#include "storage/DatabaseManager.h"

#include "support/SqlProbe.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// GoogleTest finds PrintTo by argument-dependent lookup, so this one stands beside AppState,
// outside the anonymous namespace below. Without it a failed state comparison would fall back to
// the generic printer and not show debugName.
inline void PrintTo(const AppState& state, std::ostream* os) {
    *os << state.debugName().toStdString();
}

namespace {

// Holds one coordinator with its fakes and records what it sends out: notifications in posted,
// screen requests in screens, and a count of main window requests. GoogleTest builds a new fixture
// for every test, so these lists and counters start empty.
class Dictation : public ::testing::Test {
protected:
    // Declared first, so it exists before the coordinator is given its tool settings and is
    // destroyed after the coordinator.
    TestServices services_{AppServices::Layer::features};

    void SetUp() override {
        // The observer is added before the coordinator is built, so it is already in place for
        // anything the constructor posts. The signal connections below can only come afterwards,
        // since they need the object.
        NotificationCenter::shared().addObserver("", &receiver,
                                                 [this](const Notification& n) { posted << n; });
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Services{recorder, feedback, delivery, engines, &hotkeys, nullptr, nullptr,
                                     &services_.toolSettings()},
            clock, defaults);
        QObject::connect(coordinator.get(), &AppCoordinator::screenRequested, &receiver,
                         [this](DictationScreen screen) { screens << screen; });
        QObject::connect(coordinator.get(), &AppCoordinator::mainWindowRequested, &receiver,
                         [this] { ++mainWindowRequests; });
        // Lets work queued during construction run now, so that it does not surface in the middle
        // of a test's first step.
        flush();
    }

    // Handled events may queue further ones, so the loop gives such chains three rounds. A handler
    // chain that needs more rounds would still be unfinished when the test checks its result.
    static void flush() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Moves the clock first and then runs the event loop, so queued work that a timeout sets off
    // is done when this returns. It does not touch recorder.seconds.
    void advance(qint64 ms) {
        clock.advance(ms);
        flush();
    }
    void hotkey(DictationShortcut shortcut, bool press) {
        // The lookup uses at, so a shortcut the coordinator has not registered throws and fails
        // the test, instead of quietly adding an empty entry.
        auto& pair = hotkeys.registered.at(shortcut);
        (press ? pair.press : pair.release)();
        flush();
    }
    void press() { hotkey(DictationShortcut::holdToRecord, true); }
    void release() { hotkey(DictationShortcut::holdToRecord, false); }
    // Goes through the shared notification center rather than calling the coordinator, so the
    // coordinator's own subscription and its reading of userInfo are tested too.
    void toggle(const QVariantMap& userInfo = {}) {
        NotificationCenter::shared().post(Notifications::toggleRecordingRequest, nullptr, userInfo);
        flush();
    }
    // Holds the hotkey for a recording of the given length and releases it.
    void recordFor(double seconds) {
        // The length is set after the press and before the release, because the stop compares it
        // with the minimum. The clock moves by the same amount: recordFor(2.0) on a new fixture
        // releases at 2000.
        press();
        recorder.seconds = seconds;
        advance(qint64(seconds * 1000));
        release();
    }
    // Runs one dictation from press to result. A duration of nullopt stands for an engine that
    // reports none.
    void dictate(const QString& text, std::optional<double> duration = 2.0) {
        recordFor(2.0);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with its own checks.
        ASSERT_TRUE(engines.pendingResult) << "nothing was sent to an engine";
        engines.answer(Transcript{text, duration});
        flush();
    }
    const AppState& state() const { return coordinator->appState(); }
    // Returns copies in the order of posting, so index 0 is the oldest one since posted was last
    // cleared.
    QList<Notification> postedNamed(const QString& name) const {
        QList<Notification> found;
        for (const Notification& n : posted)
            if (n.name == name)
                found << n;
        return found;
    }
    // Writes straight to the database, with enabled turned into 1 or 0. An UPDATE changes existing
    // rows only, so a tool id without a row has no effect.
    void setTool(const char* toolId, bool enabled) {
        SqlProbe(services_.database().db())
            .exec(QStringLiteral("UPDATE tool_settings SET is_enabled = %1 WHERE tool_id = '%2'")
                      .arg(enabled)
                      .arg(toolId));
    }

    FakeClock clock;
    FakeRecorder recorder;
    FakeFeedback feedback;
    FakeDelivery delivery{clock};
    FakeEngines engines;
    FakeHotkeys hotkeys;
    // This is the shared store, also handed to the coordinator, so a value set here by a test is
    // what the coordinator reads.
    UserDefaults& defaults = UserDefaults::shared();
    QObject receiver;
    QList<Notification> posted;
    QList<DictationScreen> screens;
    int mainWindowRequests = 0;
    // Declared last and therefore destroyed first, while the fakes passed to it still exist.
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace

TEST_F(Dictation, HoldSpeakReleaseDeliversTheTextOnTheDeliveryTimeline) {
    setTool("return_mode", true);
    // Starts at -1 so that a callback that was not called can be told from one that ran before the
    // recorder started, which would leave 0.
    int startsAsTheClipboardIsSaved = -1;
    delivery.onPreserve = [&] { startsAsTheClipboardIsSaved = recorder.starts; };
    press();
    EXPECT_EQ(state(), AppState::recording());
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_EQ(startsAsTheClipboardIsSaved, 1) << "the recorder starts before the clipboard is read";
    EXPECT_TRUE(delivery.events.contains("preserve@0"));
    EXPECT_TRUE(delivery.events.contains("captureSelection@0"));
    EXPECT_TRUE(feedback.calls.contains("startSound"));

    recorder.seconds = 2.0;
    advance(2000);
    release();
    EXPECT_EQ(state(), AppState::processing());
    EXPECT_TRUE(feedback.calls.contains("stopSound"));
    ASSERT_EQ(engines.requests.size(), 1);
    EXPECT_EQ(engines.requests[0].mode, TranscriptionMode::cloud);
    EXPECT_FALSE(engines.requests[0].language.has_value());

    QList<AppState> seen;
    // Connected after the release, so seen leaves out recording and processing and holds only what
    // the result causes.
    QObject::connect(coordinator.get(), &AppCoordinator::appStateChanged,
                     [&](const AppState& s) { seen << s; });
    // Drops the preserve and captureSelection events of the press, so that the exact comparison
    // below covers the delivery alone.
    delivery.events.clear();
    engines.answer(Transcript{"hello world", 2.5});
    // There is no flush between the answer and this check: success and idle are both reached
    // inside the answer call.
    EXPECT_EQ(seen, (QList<AppState>{AppState::success("hello world"), AppState::idle()}));
    EXPECT_EQ(coordinator->transcribedText(), "hello world");
    ASSERT_EQ(postedNamed(Notifications::transcriptionReceived).size(), 1);
    const QVariantMap info = postedNamed(Notifications::transcriptionReceived)[0].userInfo;
    EXPECT_EQ(info.value("text"), "hello world");
    // The transcript's own 2.5 s is passed on, not the 2.0 s the recorder reported.
    EXPECT_EQ(info.value("duration"), 2.5);
    EXPECT_EQ(info.value("isLocalTranscription"), false);
    ASSERT_EQ(engines.saves.size(), 1);
    EXPECT_EQ(engines.saves[0].source, TranscriptionSource::remote);

    advance(1000);
    // The result arrives at 2000, and copy and paste follow at once. The restore is scheduled 700
    // ms after the paste, at 2700, and the return of return_mode comes 50 ms later, at 2750.
    EXPECT_EQ(delivery.events, (QStringList{"copy(hello world,1)@2000", "paste(0)@2000",
                                            "scheduleRestore(0.01)@2700", "return@2750"}));
    EXPECT_FALSE(feedback.indicatorVisible);
}

TEST_F(Dictation, ReturnModeAddsNoSecondReturnWhenThePastePressesOne) {
    setTool("return_mode", true);
    delivery.returnAfterPaste = true;
    dictate("send it");
    advance(1000);
    // filter matches parts of a string, so a separate "return@2750" would show up here as a second
    // entry. The single entry proves that the return made with the paste is the only one.
    EXPECT_EQ(delivery.events.filter("return"), QStringList{"paste(0)+return@2000"});
}

TEST_F(Dictation, AReleaseBeforeTheMinimumIsIgnoredAndTheRecordingGoesOn) {
    press();
    // Only the recorder's length changes and the clock stays at 0, so the minimum is measured by
    // recorder.seconds and not by elapsed time.
    recorder.seconds = 0.3;
    release();
    EXPECT_EQ(state(), AppState::recording());
    EXPECT_EQ(recorder.stops, 0);
    EXPECT_GT(coordinator->recordingStopTime(), -1.0);

    recorder.seconds = 0.5; // the minimum itself is long enough
    release();
    EXPECT_EQ(state(), AppState::processing());
    EXPECT_EQ(recorder.stops, 1);
}

TEST_F(Dictation, ToggleFromEveryState) {
    // idle: starts
    toggle();
    EXPECT_EQ(state(), AppState::recording());
    // recording: stops
    recorder.seconds = 1.0;
    toggle();
    EXPECT_EQ(state(), AppState::processing());
    // processing: idle at once, the late result is dropped
    toggle();
    EXPECT_EQ(state(), AppState::idle());
    EXPECT_TRUE(coordinator->isCancelled());
    engines.answer(Transcript{"late", 1.0});
    EXPECT_EQ(state(), AppState::idle());
    EXPECT_TRUE(postedNamed(Notifications::transcriptionReceived).isEmpty());

    // error and success: idle first, then a new recording
    for (const AppState& from : {AppState::error("boom"), AppState::success("done")}) {
        // Steps past the start guard of the previous recording. Otherwise the toggle would count
        // as a second start and the recorder would not be started.
        advance(AppCoordinator::startGuardMs);
        coordinator->setAppState(from);
        // Created after the state was forced, so the list holds only what the toggle itself
        // causes.
        QList<AppState> seen;
        auto c = QObject::connect(coordinator.get(), &AppCoordinator::appStateChanged,
                                  [&](const AppState& s) { seen << s; });
        toggle();
        // The lambda refers to seen, which ends with this pass of the loop, while the coordinator
        // lives on. Without the disconnect the next setAppState would write to a dead list.
        QObject::disconnect(c);
        EXPECT_EQ(seen, (QList<AppState>{AppState::idle(), AppState::recording()}));
        coordinator->setAppState(AppState::idle());
    }
    // queued: nothing
    coordinator->setAppState(AppState::queued(2));
    // Earlier steps have already started the recorder several times, so the check compares with
    // the count at this point instead of a fixed number.
    const int starts = recorder.starts;
    toggle();
    EXPECT_EQ(state(), AppState::queued(2));
    EXPECT_EQ(recorder.starts, starts);
}

TEST_F(Dictation, AHoldPressStartsFromErrorWithoutPassingIdle) {
    coordinator->setAppState(AppState::error("Failed to record audio."));
    QList<AppState> seen;
    QObject::connect(coordinator.get(), &AppCoordinator::appStateChanged,
                     [&](const AppState& s) { seen << s; });
    press();
    // A toggle from error passes through idle, but a hold press goes straight to recording, so
    // exactly one change is expected.
    EXPECT_EQ(seen, QList<AppState>{AppState::recording()});
    // Neither a press while recording nor a release while idle does anything.
    press();
    EXPECT_EQ(recorder.starts, 1);
}

TEST_F(Dictation, ASecondStartWithinTheGuardOnlyClearsTheCancelFlag) {
    // With no answer set, the fake keeps the start callback in pendingStart. The state stays idle
    // until the test calls it.
    recorder.answerStart.reset(); // the recorder takes its time
    coordinator->startRecording();
    advance(100);
    toggle({{"userCancelled", true}}); // still idle: this is a start
    // The toggle comes 100 ms after the first start and does not reach the recorder: the count is
    // still the 1 from startRecording.
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_FALSE(coordinator->isCancelled());
    advance(100);
    // At 200 ms the starting flag is already down although the recorder has not answered. Its late
    // answer must still lead to recording.
    EXPECT_FALSE(coordinator->isStartingRecording());
    recorder.pendingStart(true);
    EXPECT_EQ(state(), AppState::recording());
}

TEST_F(Dictation, ACancelWhileRecordingStopsAndDropsTheResult) {
    press();
    // The first stop, at 0.2 s, is below the 0.5 s minimum, so the recording goes on with the
    // cancel flag set. The later release at 1.0 s does stop it, and the flag then keeps the audio
    // from the engines.
    recorder.seconds = 0.2;
    toggle({{"userCancelled", true}}); // shorter than the minimum: ignored, but remembered
    EXPECT_EQ(state(), AppState::recording());
    recorder.seconds = 1.0;
    release();
    ASSERT_TRUE(engines.pendingResult == nullptr) << "a cancelled recording reached an engine";
    EXPECT_EQ(state(), AppState::idle());
    EXPECT_TRUE(delivery.events.filter("copy").isEmpty());
}

TEST_F(Dictation, AUserCancelledValueOfAnotherTypeIsAPlainToggle) {
    press();
    recorder.seconds = 1.0;
    // QVariant would convert the text "yes" to true, so this shows that the flag must really be a
    // bool. Read as a cancel, the dictation would end in idle instead of processing.
    toggle({{"userCancelled", "yes"}});
    EXPECT_EQ(state(), AppState::processing());
    EXPECT_FALSE(coordinator->isCancelled());
}

TEST_F(Dictation, TheWatchdogResetsAStuckDictationOnceAndDropsItsResult) {
    recordFor(1.0);
    // Processing began with the release, so 19999 ms is the last moment before the 20 s limit and
    // the next millisecond reaches it.
    advance(19999);
    EXPECT_EQ(state(), AppState::processing());
    advance(1);
    EXPECT_EQ(state(), AppState::idle());
    ASSERT_EQ(postedNamed(Notifications::showNotification).size(), 1);
    EXPECT_EQ(postedNamed(Notifications::showNotification)[0].userInfo,
              (QVariantMap{{"title", "Processing Timeout"},
                           {"message", "Transcription took too long and was aborted."},
                           {"type", "warning"}}));
    // Another minute passes to show that the watchdog does not fire again for a dictation it has
    // already reset.
    advance(60000);
    EXPECT_EQ(postedNamed(Notifications::showNotification).size(), 1);
    engines.answer(Transcript{"too late", 1.0});
    EXPECT_TRUE(postedNamed(Notifications::transcriptionReceived).isEmpty());

    // Any other write cancels it; a queued state gets 30 s.
    coordinator->setAppState(AppState::queued(1));
    advance(29999);
    EXPECT_EQ(state(), AppState::queued(1));
    advance(1);
    EXPECT_EQ(state(), AppState::idle());
}

TEST_F(Dictation, ATranscriptionFailureReturnsToIdleAfterThreeSecondsUnlessANewDictationStarted) {
    recordFor(1.0);
    engines.answer(std::unexpected(TranscriptionFailure::apiError(429, "slow down")));
    // The message is chosen by the status code 429. The text sent along with it, "slow down", is
    // not shown.
    EXPECT_EQ(state(), AppState::error("Too many requests. Please wait a moment before trying again."));
    // The locked mode is released on failure too, so the next dictation can choose its engine
    // afresh.
    EXPECT_FALSE(coordinator->lockedTranscriptionMode().has_value());
    advance(2999);
    EXPECT_TRUE(state().is(AppState::Kind::error));
    advance(1);
    EXPECT_EQ(state(), AppState::idle());

    recordFor(1.0);
    engines.answer(std::unexpected(TranscriptionFailure::of(TranscriptionFailure::Kind::audioFormatError)));
    advance(1000);
    press(); // a new recording within the 3 s
    // The failure is now 3500 ms old, past the 3 s return to idle. If that return did not take the
    // new recording into account, it would have ended it.
    advance(2500);
    EXPECT_EQ(state(), AppState::recording());
}

TEST_F(Dictation, ARecordingInWhichVoiceDetectionHeardNoSpeechIsNotTranscribed) {
    // This check comes between the stop and the engine: the recording ends normally, yet no
    // request is made.
    recorder.speech = false;
    recordFor(1.0);
    EXPECT_TRUE(engines.requests.isEmpty());
    EXPECT_EQ(state(),
              AppState::error("No speech detected in recording. Please try again with audible speech."));
    EXPECT_FALSE(feedback.indicatorVisible);
}

TEST_F(Dictation, FailuresThatStayUntilTheNextDictation) {
    recorder.file.reset();
    recordFor(1.0);
    EXPECT_EQ(state(), AppState::error("No audio file was created"));
    EXPECT_TRUE(engines.requests.isEmpty());
    // Unlike a failed transcription, which clears after 3 s, this error is still there after 10 s.
    // It takes a new dictation to replace it.
    advance(10000);
    EXPECT_EQ(state(), AppState::error("No audio file was created"));

    // The recorder now refuses at once, so the press ends in an error instead of recording.
    recorder.answerStart = false;
    press();
    EXPECT_EQ(state(), AppState::error("Failed to start recording"));
    EXPECT_FALSE(feedback.indicatorVisible);
}

TEST_F(Dictation, RecorderAnnouncementsSetTheState) {
    // std::pair deduces const char* from the literals, so the three pairs share one type despite
    // messages of different length. The loop's braced list needs that.
    for (const auto& [failure, message] :
         {std::pair{AudioRecorderError::setupFailed, "Failed to set up audio recording."},
          std::pair{AudioRecorderError::recordingFailed, "Failed to record audio."},
          std::pair{AudioRecorderError::fileAccessFailed, "Failed to access audio file."}}) {
        Q_EMIT recorder.recordingFailed(failure);
        flush();
        EXPECT_EQ(state(), AppState::error(message));
    }
    Q_EMIT recorder.isRecordingChanged(true);
    flush();
    EXPECT_EQ(state(), AppState::recording());
    // Only the true announcement changes the state. A false one leaves recording in place, so it
    // does not end a dictation by itself.
    Q_EMIT recorder.isRecordingChanged(false);
    flush();
    EXPECT_EQ(state(), AppState::recording());
}

TEST_F(Dictation, ForceStopStopsTheRecorderAndGoesIdle) {
    press();
    coordinator->forceReset();
    flush();
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_EQ(state(), AppState::idle());
    EXPECT_FALSE(feedback.indicatorVisible);
    // A reset is not a cancel: a flag left set here could drop the result of a later dictation.
    EXPECT_FALSE(coordinator->isCancelled());
}

TEST_F(Dictation, TheIndicatorHidesAfterIdleUnlessARecordingFollowsWithinTheDelay) {
    feedback.showIndicator(true, false, false);
    coordinator->setAppState(AppState::idle());
    // The hide comes 50 ms after idle is set: still visible at 49, gone at 50.
    advance(49);
    EXPECT_TRUE(feedback.indicatorVisible);
    advance(1);
    EXPECT_FALSE(feedback.indicatorVisible);

    coordinator->setAppState(AppState::idle());
    coordinator->setAppState(AppState::recording());
    advance(100);
    // The first half left the indicator hidden, so this also shows that the recording state
    // brought it back and that the pending hide did not take it away.
    EXPECT_TRUE(feedback.indicatorVisible);
}

// Without voice commands nothing could act on a smartkey's prefix: the words go out as spoken.
TEST_F(Dictation, ASmartkeyWithoutVoiceCommandsPastesTheWordsAndAFailedOneLeavesNothingBehind) {
    // The smartkey needs both its tool switched on and a verified provider. With either missing,
    // the press would not record.
    defaults.setValue("tool_ai_edit_enabled", true);
    engines.verifiedProviders = {"custom"};
    hotkey(DictationShortcut::tolvaEdit, true);
    EXPECT_TRUE(coordinator->pendingTolvaEdit());
    recorder.seconds = 1.0;
    hotkey(DictationShortcut::tolvaEdit, false);
    engines.answer(Transcript{"make it shorter", 1.0});
    // The clock has not moved, since only recorder.seconds was set, so the copy is stamped 0.
    EXPECT_TRUE(delivery.events.contains("copy(make it shorter,1)@0"))
        << delivery.events.join(", ").toStdString();
    EXPECT_FALSE(coordinator->pendingTolvaEdit());

    advance(1000);
    hotkey(DictationShortcut::tolvaEdit, true);
    recorder.seconds = 1.0;
    hotkey(DictationShortcut::tolvaEdit, false);
    engines.answer(std::unexpected(TranscriptionFailure::apiError(503, "down")));
    EXPECT_FALSE(coordinator->pendingTolvaEdit());
    advance(3000);
    delivery.events.clear();
    dictate("plain text");
    // The clock stood at 1000 before the failed dictation, 3000 passed until idle and dictate
    // records for 2000, so the copy falls at 6000. The text carries no trace of the failed
    // smartkey.
    EXPECT_EQ(delivery.events.filter("copy"), QStringList{"copy(plain text,1)@6000"});
}

TEST_F(Dictation, ASmartkeyWithoutItsToolOrKeyShowsItsAlertAndRecordsNothing) {
    QSignalSpy releases(coordinator.get(), &AppCoordinator::holdToRecordReleased);
    hotkey(DictationShortcut::tolvaAssistant, true);
    hotkey(DictationShortcut::tolvaAssistant, false);
    EXPECT_EQ(recorder.starts, 0);
    // A release whose press was refused is not passed on, so listeners do not see the end of a
    // recording that never began.
    EXPECT_EQ(releases.count(), 0);
    ASSERT_EQ(feedback.alerts.size(), 1);
    EXPECT_EQ(feedback.alerts[0].messageText, "Tolva Assistant Not Configured");

    feedback.answerAlert(1); // Cancel
    // Waits as long as the settings screen takes to open after the other button, so a request that
    // came late would be noticed.
    advance(300);
    EXPECT_EQ(mainWindowRequests, 0);
    EXPECT_TRUE(screens.isEmpty());

    hotkey(DictationShortcut::tolvaAssistant, true);
    hotkey(DictationShortcut::tolvaAssistant, false);
    ASSERT_EQ(feedback.alerts.size(), 2);
    feedback.answerAlert(0); // Open Settings
    EXPECT_EQ(mainWindowRequests, 1);
    // The main window is asked for at once, but the settings screen follows only 300 ms later. The
    // tab to open is read from the defaults after that wait.
    EXPECT_TRUE(screens.isEmpty());
    advance(300);
    EXPECT_EQ(defaults.stringValue("pendingSettingsTab"), "providers");
    EXPECT_EQ(screens, QList{DictationScreen::settings});
}

TEST_F(Dictation, TheSecondaryLanguageHotkeyGivesItsLanguageToThatDictationOnly) {
    hotkey(DictationShortcut::holdToRecordSecondaryLanguage, true);
    // The hotkey switches language by overwriting the shared setting, which therefore has to be
    // put back after the recording.
    EXPECT_EQ(defaults.stringValue("localTranscription.language"), "es");
    recorder.seconds = 1.0;
    hotkey(DictationShortcut::holdToRecordSecondaryLanguage, false);
    ASSERT_EQ(engines.requests.size(), 1);
    EXPECT_EQ(engines.requests[0].language, "es");
    // The setting returns to "en" 500 ms after the release, whether or not the engine has
    // answered: the result arrives only further down.
    advance(499);
    EXPECT_EQ(defaults.stringValue("localTranscription.language"), "es");
    advance(1);
    EXPECT_EQ(defaults.stringValue("localTranscription.language"), "en");

    engines.answer(Transcript{"hola", 1.0});
    advance(1000);
    recordFor(1.0);
    // The request carries no language again, so the secondary language did not leak into the next
    // dictation.
    EXPECT_FALSE(engines.requests.last().language.has_value());
}

TEST_F(Dictation, TheHistoryFollowsTheRoadLockedAtTheStart) {
    // Locked to the cloud, switched to local before the result: still saved at delivery.
    press();
    engines.useLocal = true;
    recorder.seconds = 1.0;
    release();
    engines.answer(Transcript{"cloud text", 1.0});
    ASSERT_EQ(engines.saves.size(), 1);
    EXPECT_EQ(engines.saves[0].source, TranscriptionSource::remote);

    // Locked local, switched to the cloud: saved once, as the local engine's text.
    advance(1000);
    press();
    // The second press has sent nothing yet, so last() after the release is certain to be the new
    // request and not the first one.
    EXPECT_EQ(engines.requests.size(), 1);
    engines.useLocal = false;
    recorder.seconds = 1.0;
    release();
    EXPECT_EQ(engines.requests.last().mode, TranscriptionMode::local);
    engines.answer(Transcript{"local text", 1.0});
    ASSERT_EQ(engines.saves.size(), 2);
    EXPECT_EQ(engines.saves[1].source, TranscriptionSource::local);
    EXPECT_EQ(engines.saves[1].text, "local text");
}

// One save per dictation, when it ends: the local road keeps the engine's own text, also when
// post-processing changed it or the dictation was cancelled; the cloud road keeps only what it delivered.
TEST_F(Dictation, EachDictationIsSavedOnceWhenItEnds) {
    defaults.setValue("cleanUpDictation", true);
    // The clean-up changes this sentence. That is what lets the checks below tell the engine's own
    // text from the delivered one.
    const QString spoken = "um, hello there";
    const struct {
        const char* name;
        bool local;
        bool cancelled;
        std::optional<TranscriptionSource> saved;
    } cases[] = {
        {"local, delivered", true, false, TranscriptionSource::local},
        {"local, cancelled", true, true, TranscriptionSource::local},
        {"cloud, delivered", false, false, TranscriptionSource::remote},
        {"cloud, cancelled", false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        engines.saves.clear();
        engines.useLocal = c.local;
        recordFor(1.0);
        // The dictation is processing at this point, so the toggle sends it to idle at once and
        // the answer below arrives for a cancelled dictation.
        if (c.cancelled)
            toggle();
        engines.answer(Transcript{spoken, 3.0});
        advance(1000);
        ASSERT_EQ(engines.saves.size(), c.saved ? 1 : 0) << c.name;
        if (!c.saved)
            continue;
        EXPECT_EQ(engines.saves[0].source, *c.saved) << c.name;
        // The length comes from the transcript, 3.0 s, and not from the 1.0 s recording.
        EXPECT_EQ(engines.saves[0].duration, 3.0) << c.name;
        if (c.local)
            EXPECT_EQ(engines.saves[0].text, spoken) << c.name;
        else
            EXPECT_EQ(engines.saves[0].text, coordinator->transcribedText()) << c.name;
        EXPECT_NE(coordinator->transcribedText(), spoken) << "the clean-up changed the delivered text";
    }
}

TEST_F(Dictation, LocalModeWithoutAUsableModelRefusesAToggleButNotAHoldPress) {
    engines.localModeEnabled = true;
    engines.usableLocalModel = false;
    // A toggle checks for a usable model before it starts: it leaves the state idle, shows an
    // alert and asks for the settings screen. The hold press below goes through without that
    // check.
    toggle();
    EXPECT_EQ(state(), AppState::idle());
    EXPECT_EQ(engines.navigations, 1);
    ASSERT_EQ(feedback.alerts.size(), 1);
    EXPECT_EQ(feedback.alerts[0].messageText, "No Local Model Selected");
    EXPECT_EQ(screens, QList{DictationScreen::settings});
    press();
    EXPECT_EQ(state(), AppState::recording());
}

TEST_F(Dictation, ALocalDictationAnnouncesItsStagesToTheIndicator) {
    engines.useLocal = true;
    engines.localModeEnabled = true;
    recordFor(1.0);
    // The flags are read before the engine answers, so the list ends with processing switched on.
    EXPECT_EQ(engines.localFlags, (QStringList{"recording=1", "recording=0", "processing=1"}));
    EXPECT_EQ(postedNamed(Notifications::localProcessingStarted).size(), 1);
    engines.answer(Transcript{"local", 1.0});
    ASSERT_EQ(engines.saves.size(), 1);
    EXPECT_EQ(engines.saves[0].source, TranscriptionSource::local);
    EXPECT_TRUE(
        postedNamed(Notifications::transcriptionReceived)[0].userInfo.value("isLocalTranscription").toBool());
    // At least one completion notice is required. The exact number is left open.
    EXPECT_GE(postedNamed(Notifications::localProcessingCompleted).size(), 1);
}

namespace {

// One row of the delivery table: the settings and transcript that go in and the exact events that
// must come out.
struct DeliveryCase {
    const char* name;
    const char* transcript;
    bool keepOnClipboard;
    bool capturedSelection;
    QStringList expected; // delivery events after the result
};

// Makes GoogleTest show the case's name rather than its raw contents. It sits in the anonymous
// namespace with DeliveryCase, where argument-dependent lookup finds it.
void PrintTo(const DeliveryCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds a parameter to the Dictation fixture, so every table row runs with its own coordinator and
// a clock at 0.
class Delivery : public Dictation, public ::testing::WithParamInterface<DeliveryCase> {};

} // namespace

TEST_P(Delivery, PastesOrNotAndPutsTheClipboardBack) {
    const DeliveryCase& c = GetParam();
    defaults.setValue("alsoKeepOnClipboard", c.keepOnClipboard);
    // Set before the recording because the selection is captured at the press. A capture supplied
    // after the release would come too late.
    if (c.capturedSelection)
        delivery.capture = {QStringLiteral("before"), true, QStringLiteral("selected")};
    recordFor(1.0);
    delivery.events.clear();
    engines.answer(Transcript{QString::fromUtf8(c.transcript), 1.0});
    // The last delivery step comes 700 ms after the paste, so one second is enough to collect the
    // full list.
    advance(1000);
    EXPECT_EQ(delivery.events, c.expected);
}

// The result arrives at 1000 and the clipboard is dealt with at 1700 in one of three ways: a
// restore is scheduled, the backup and capture are dropped when the text is to stay, or the
// original is put back when a selection was captured. A blank transcript is neither copied nor
// pasted, so its restore is scheduled at 1000 without the wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, Delivery,
    ::testing::Values(
        DeliveryCase{"Pasted",
                     "Hi there",
                     false,
                     false,
                     {"copy(Hi there,1)@1000", "paste(0)@1000", "scheduleRestore(0.01)@1700"}},
        DeliveryCase{"KeptOnClipboard",
                     "Hi there",
                     true,
                     false,
                     {"copy(Hi there,1)@1000", "paste(0)@1000", "clearBackup@1700", "clearCapture@1700"}},
        DeliveryCase{"SelectionCaptured",
                     "Hi there",
                     false,
                     true,
                     {"copy(Hi there,1)@1000", "paste(0)@1000", "restoreOriginal@1700"}},
        DeliveryCase{"Empty", "  ", false, false, {"scheduleRestore(0.01)@1000"}},
        // Only a voice command that did its work keeps the words from being pasted.
        DeliveryCase{"CreateWordIsPasted",
                     "Create a reminder",
                     false,
                     false,
                     {"copy(Create a reminder,1)@1000", "paste(0)@1000", "scheduleRestore(0.01)@1700"}},
        DeliveryCase{"CreatedIsPasted",
                     "Created a branch",
                     false,
                     false,
                     {"copy(Created a branch,1)@1000", "paste(0)@1000", "scheduleRestore(0.01)@1700"}},
        DeliveryCase{"CreativeIsPasted",
                     "creative work",
                     false,
                     false,
                     {"copy(creative work,1)@1000", "paste(0)@1000", "scheduleRestore(0.01)@1700"}}));

TEST_F(Dictation, AnEmptyTranscriptIsAnErrorThatStays) {
    defaults.setValue("cleanUpDictation", true);
    QList<AppState> seen;
    QObject::connect(coordinator.get(), &AppCoordinator::appStateChanged,
                     [&](const AppState& s) { seen << s; });
    dictate("um, uh");
    // The list also holds the recording and processing states, so only its last two entries are
    // compared. The clean-up removes every word of "um, uh", and the empty success is followed by
    // an error instead of idle.
    EXPECT_EQ(seen.mid(seen.size() - 2),
              (QList<AppState>{AppState::success(""),
                               AppState::error("Transcription was empty. Please try recording again.")}));
    EXPECT_EQ(postedNamed(Notifications::transcriptionReceived)[0].userInfo.value("text"), "");
    advance(10000);
    EXPECT_TRUE(state().is(AppState::Kind::error));
}

TEST_F(Dictation, CleanUpAndTheDictionaryRunOnTheTranscriptButFastModeKeepsThem) {
    setTool("fast_mode", true);
    defaults.setValue("cleanUpDictation", true);
    defaults.setValue("localDictionaryWords", QByteArray(R"([{"id":"1","word":"Kubernetes"}])"));
    // The clean-up drops "um," and capitalises the first word, and the dictionary entry turns
    // "cubernetes" into "Kubernetes". Both still run with fast_mode on.
    dictate("um, deploy to cubernetes", std::nullopt);
    EXPECT_TRUE(delivery.events.contains("copy(Deploy to Kubernetes,1)@2000"));
    // A missing duration is left out of the notification, whereas the saved record stores it as
    // 0.0.
    EXPECT_FALSE(postedNamed(Notifications::transcriptionReceived)[0].userInfo.contains("duration"));
    EXPECT_EQ(engines.saves[0].duration, 0.0);
    EXPECT_EQ(engines.saves[0].text, "Deploy to Kubernetes");
}

TEST_F(Dictation, ANoteMadeByVoiceAsksForTheNotesScreen) {
    NotificationCenter::shared().post(Notifications::createNoteWithText, nullptr, {{"noteText", ""}});
    NotificationCenter::shared().post(Notifications::createNoteWithText, nullptr,
                                      {{"noteText", "a note"}, {"noteId", "x"}});
    flush();
    // Two notes are posted but the list must hold exactly one request for the notes screen.
    EXPECT_EQ(screens, QList{DictationScreen::notes});
}

TEST_F(Dictation, ReregisteringRegistersHoldToRecordAgain) {
    hotkeys.releaseHoldToRecord();
    EXPECT_FALSE(hotkeys.registered.contains(DictationShortcut::holdToRecord));
    coordinator->reregisterHotkeys();
    EXPECT_TRUE(hotkeys.registered.contains(DictationShortcut::holdToRecord));
    // The total of five shows that the other shortcuts are still registered next to the restored
    // one.
    EXPECT_EQ(hotkeys.registered.size(), 5u);
}

// The tray follows the recording: true when it starts, false once when it ends, however it ends.
TEST_F(Dictation, RecordingStateChangedMarksTheStartAndTheEndOfEachRecording) {
    // Reads the announcements and empties posted, so each call covers only what happened since the
    // call before.
    const auto announced = [this] {
        QList<bool> values;
        for (const Notification& n : postedNamed(Notifications::recordingStateChanged))
            values << n.userInfo.value(NotificationKeys::isRecording).toBool();
        posted.clear();
        return values;
    };
    const QList<bool> startThenEnd{true, false};

    dictate("hello"); // a full dictation
    EXPECT_EQ(announced(), startThenEnd);

    press();
    recorder.seconds = 1.0;
    // At 1.0 s the recording is longer than the minimum, so this cancel stops it at once, unlike
    // one made after 0.2 s.
    toggle({{"userCancelled", true}}); // cancelled while recording
    EXPECT_EQ(state(), AppState::idle());
    EXPECT_EQ(announced(), startThenEnd);

    // The clock has not moved since the last press, so without this step the next press would fall
    // within the start guard.
    advance(AppCoordinator::startGuardMs);
    press();
    coordinator->handleRecorderError(AudioRecorderError::recordingFailed); // the recorder fails
    EXPECT_EQ(announced(), startThenEnd);

    advance(AppCoordinator::startGuardMs);
    recorder.answerStart = false; // a start that never records announces nothing
    press();
    EXPECT_EQ(state(), AppState::error("Failed to start recording"));
    // The failed start does set an error state, but no recording began, so neither true nor false
    // is announced.
    EXPECT_TRUE(announced().isEmpty());
}

// Every dictation that ends in an error reaches the user as a notification with the error's message.
TEST_F(Dictation, AnErrorStateIsPostedForTheDesktopWithItsMessage) {
    recordFor(1.0);
    engines.answer(std::unexpected(TranscriptionFailure::apiError(429, "slow down")));
    const auto notices = postedNamed(Notifications::showNotification);
    // Exactly one notice is expected, taken from the error state itself, so its message is the
    // same text the state carries.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].userInfo,
              (QVariantMap{{"title", "Dictation Failed"},
                           {"message", "Too many requests. Please wait a moment before trying again."},
                           {"type", "error"}}));
    advance(3000); // back to idle: nothing more
    EXPECT_EQ(postedNamed(Notifications::showNotification).size(), 1);
}
