// A second launch's commands in the running instance, on the real shortcut service and dictation.
#include "app/InstanceCommands.h"

#include "app/AppCoordinatorLink.h"
#include "app/CommandLine.h"
#include "core/Notifications.h"
#include "session/ShortcutDictation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using Request = RunningInstance::Request;

// The ShortcutDictation base is built before the members below, so their initializers can already
// use its clock, defaults and registrar. The tests also steer its recorder, which counts starts
// and stops.
struct InstanceCommandsTest : ::testing::Test, ShortcutDictation {
    void perform(Request request) {
        commands.perform(request);
        flush();
    }
    // Moves the test's clock by hand, then runs the event loop so that whatever the new time has
    // set off is done before the caller checks the state.
    void advance(qint64 ms) {
        clock.advance(ms);
        flush();
    }
    // Several passes, because handling one queued event may queue another. The count is fixed, so
    // this doesn't wait for anything still pending after the third pass.
    static void flush() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    AppState state() const { return link.appState(); }

    // Declaration order matters from here on: `link` holds the coordinator, `coordinator` refers
    // into it, and the lambda in `commands` hands out its address.
    AppCoordinatorLink link{std::make_unique<AppCoordinator>(dictationServices(), clock, defaults)};
    AppCoordinator& coordinator = link.coordinator();
    InstanceCommands commands{registrar, [this] { return &link; }, {}};
};

} // namespace

// GNOME before 48 gives the user a toggle only: a dictation that ended without the toggle's second press
// must not cost a press that does nothing.
TEST_F(InstanceCommandsTest, AToggleAfterADictationThatEndedByItselfStartsANewOne) {
    using Step = std::function<void(InstanceCommandsTest&)>;
    struct Case {
        const char* name;
        // The recorder's answer to the first toggle only; the second toggle always meets a
        // recorder that starts.
        bool recorderStarts;
        // Sets the state that the first toggle meets, while `endByItself` brings the dictation to
        // its end without a further command.
        Step beforeTheToggle;
        Step endByItself;
    };
    const Step nothing = [](InstanceCommandsTest&) {};
    const Case cases[] = {
        {"the recorder failed", true, nothing,
         [](InstanceCommandsTest& t) {
             t.coordinator.handleRecorderError(AudioRecorderError::recordingFailed);
         }},
        {"the recorder did not start", false, nothing, nothing},
        {"a forced reset", true, nothing, [](InstanceCommandsTest& t) { t.coordinator.forceReset(); }},
        // The toggle came while the last dictation was processing, and that one ran into the watchdog.
        {"the watchdog", true,
         [](InstanceCommandsTest& t) { t.coordinator.setAppState(AppState::processing()); },
         [](InstanceCommandsTest& t) {
             // The watchdog's limit is in seconds and the clock counts milliseconds, hence the
             // factor of 1000.
             t.advance(qint64(AppCoordinator::processingWatchdogSeconds * 1000));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.answerStart = c.recorderStarts;
        c.beforeTheToggle(*this);
        perform(Request::toggleDictation);
        c.endByItself(*this);
        flush();
        // Both checks make sure the case has really come to rest; otherwise the next toggle could
        // rightly act as a stop.
        ASSERT_FALSE(state().is(AppState::Kind::recording));
        ASSERT_FALSE(state().is(AppState::Kind::processing));
        recorder.answerStart = true;
        advance(AppCoordinator::startGuardMs);
        // The recorder counts on through all the cases, so each one compares with the count just
        // before its own toggle.
        const int starts = recorder.starts;
        perform(Request::toggleDictation);
        EXPECT_EQ(recorder.starts, starts + 1) << "the toggle was taken as a release";
        EXPECT_EQ(state(), AppState::recording());
        // At rest for the next case.
        coordinator.forceReset();
        // Resetting the coordinator is not enough: the key that the toggle pressed must be let go
        // too, or the next case would begin with it held.
        perform(Request::stopDictation);
        advance(AppCoordinator::startGuardMs);
    }
}

TEST_F(InstanceCommandsTest, AToggleStopsTheDictationThatRecordsHoweverItStarted) {
    struct Case {
        const char* name;
        Request start; // show: the tray's toggle
    };
    const Case cases[] = {
        {"the toggle", Request::toggleDictation},
        {"the start command", Request::startDictation},
        {"the secondary language's start command", Request::startSecondaryDictation},
        {"the tray", Request::show},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `Request::show` only marks this row and is not performed. The notification bypasses
        // perform(), so the events have to be flushed here.
        if (c.start == Request::show) {
            NotificationCenter::shared().post(Notifications::toggleRecordingRequest);
            flush();
        } else {
            perform(c.start);
        }
        ASSERT_EQ(state(), AppState::recording());
        // Gives the recording a length of one second before it is stopped; it goes back to 0.0
        // before the next case.
        recorder.seconds = 1.0;
        const int stops = recorder.stops;
        perform(Request::toggleDictation);
        EXPECT_EQ(state(), AppState::processing());
        EXPECT_EQ(recorder.stops, stops + 1);
        recorder.seconds = 0.0;
        coordinator.forceReset();
        // Whatever the start left held is let go, as the user's next press would.
        perform(Request::stopSecondaryDictation);
        perform(Request::stopDictation);
        advance(AppCoordinator::startGuardMs);
    }
}

// The second toggle comes before the microphone has answered: the one dictation goes on.
TEST_F(InstanceCommandsTest, AToggleWhileTheRecorderStartsStartsNothingMore) {
    // With no value the start stays unanswered, neither succeeded nor failed, until pendingStart()
    // delivers the result.
    recorder.answerStart = std::nullopt;
    perform(Request::toggleDictation);
    // Lets the start guard run out first, so that the pending start alone must keep the second
    // toggle from starting the recorder again.
    advance(AppCoordinator::startGuardMs);
    perform(Request::toggleDictation);
    EXPECT_EQ(recorder.starts, 1);
    recorder.pendingStart(true);
    flush();
    EXPECT_EQ(state(), AppState::recording());
    recorder.seconds = 1.0;
    // A third toggle must still stop the dictation, which shows that the second one left nothing
    // behind that would swallow it.
    perform(Request::toggleDictation);
    EXPECT_EQ(state(), AppState::processing());
}

// Each key's pair of commands acts as that key going down and up, and on no other key.
TEST(InstanceCommands, EachKeysStartAndStopPressAndReleaseThatKey) {
    TestServices services{AppServices::Layer::platform};
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("corvellan.conf"));
    FakeHotkeyRegistrar registrar(defaults);
    QStringList events;
    QStringList names;
    for (const CommandLine::KeyCommands& key : CommandLine::keyCommands()) {
        const QString name = QString::fromLatin1(key.shortcut);
        names << name;
        // `name` is captured by value since it ends with each loop pass, whereas `events` outlives
        // the actions.
        registrar.setKeyDownAction(name, [&events, name] { events << name + " down"; });
        registrar.setKeyUpAction(name, [&events, name] { events << name + " up"; });
    }
    // All the keys are enabled, not just the one under test, so a command that reached a wrong key
    // would leave its entry in `events`.
    ASSERT_TRUE(registrar.enable(names));
    // There is no coordinator link here: these commands have to work through the registrar alone.
    InstanceCommands commands(registrar, [] { return nullptr; }, {});

    const struct {
        Request press;
        Request release;
        QString name;
    } cases[] = {
        {Request::startDictation, Request::stopDictation, KeyboardShortcutService::holdToRecord},
        {Request::startSecondaryDictation, Request::stopSecondaryDictation,
         KeyboardShortcutService::holdToRecordSecondaryLanguage},
        {Request::startTolvaEdit, Request::stopTolvaEdit, KeyboardShortcutService::triggerTolvaEdit},
        {Request::startTolvaAssistant, Request::stopTolvaAssistant,
         KeyboardShortcutService::triggerTolvaAssistant},
        {Request::startTolvaPerplexity, Request::stopTolvaPerplexity,
         KeyboardShortcutService::triggerTolvaPerplexity},
    };
    for (const auto& c : cases) {
        events.clear();
        commands.perform(c.press);
        EXPECT_TRUE(registrar.isHeld(c.name)) << c.name.toStdString();
        commands.perform(c.release);
        // Comparing the whole list checks order and exclusiveness at once: a repeated press, a
        // missing release or another key's entry would each make it differ.
        EXPECT_EQ(events, QStringList({c.name + " down", c.name + " up"}));
    }
}
