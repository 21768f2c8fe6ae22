// What the user sees of a dictation besides its text: failures as desktop notifications (read back from
// the session's notification daemon), the tray's recording state, and the hotkey of a program whose window
// is closed on a desktop without a tray.
#include "session/DictationFixture.h"

#include "app/StatusBarController.h"
#include "platform/Clock.h"
#include "support/DesktopNotices.h"
#include "support/RunningProgram.h"
#include "support/Screenshots.h"
#include "support/TrayHost.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The notices since before, after waiting a while for a second one, which must not come.
QList<DesktopNotices::Notice> onlyNoticeSince(int before) {
    if (DesktopNotices::after(before, 1, 30s).isEmpty())
        return {};
    return DesktopNotices::after(before, 2, 3s);
}

} // namespace

TEST_F(Dictation, APasteNoWindowCanTakeIsOneDesktopNotice) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    makeCoordinator();
    const int before = DesktopNotices::lastId();
    // Once the target's window is off the screen, nothing has the keyboard focus.
    ASSERT_TRUE(runProgram("xdotool", {"windowunmap", "--sync", target.windowId()}).succeeded());
    dictate();
    const QList<DesktopNotices::Notice> notices = onlyNoticeSince(before);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].appName, "Corvellan");
    EXPECT_EQ(notices[0].summary, "Paste Failed");
    EXPECT_EQ(notices[0].body,
              "No window has the keyboard focus. The text is on the clipboard: paste it with Ctrl+V.");
}

TEST_F(Dictation, AProcessingTimeoutIsOneDesktopNotice) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    FakeHttpReply slow = FakeHttpReply::json(200, R"({"text":"Too late"})");
    slow.delayMs = 45000;
    server.setDefaultReply(slow);
    makeCoordinator();
    const int before = DesktopNotices::lastId();
    dictate();
    ASSERT_TRUE(waitForState(AppState::Kind::processing, 10000));
    ASSERT_TRUE(runUntil([this] { return coordinator->appState().is(AppState::Kind::idle); }, 30000))
        << coordinator->appState().debugName().toStdString();
    const QList<DesktopNotices::Notice> notices = onlyNoticeSince(before);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].summary, "Processing Timeout");
    EXPECT_EQ(notices[0].body, "Transcription took too long and was aborted.");
}

TEST_F(Dictation, TheTrayMenuSaysStopRecordingWhileTheHotkeyIsHeld) {
    TrayHost host;
    ASSERT_TRUE(host.start());
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    UserDefaults::shared().setValue(SettingsManager::minimumRecordingDurationKey, 0.5);
    makeCoordinator();
    StatusBarController tray(
        StatusBarController::Dependencies{UserDefaults::shared(), services_->pasteboard(), Clock::system(),
                                          [] { return nullptr; }, [] { return nullptr; }});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.statusItem()->geometry().isValid(); }, 10000))
        << "the tray host did not take the icon in";
    EXPECT_EQ(tray.recordingAction()->text(), "Start Recording");

    ASSERT_TRUE(key("keydown"));
    ASSERT_TRUE(waitForState(AppState::Kind::recording));
    EXPECT_EQ(tray.recordingAction()->text(), "Stop Recording");
    EXPECT_TRUE(tray.tintAlpha().has_value()) << "the icon is not red";
    QTest::qWait(300);
    const QRect icon = tray.statusItem()->geometry();
    Screenshots::save(QGuiApplication::primaryScreen()->grabWindow(0, icon.x() - 4, icon.y() - 4,
                                                                   icon.width() + 8, icon.height() + 8),
                      "tray-recording");

    QTest::qWait(700); // past the minimum recording time, so the release ends the recording
    keyRelease.start("xdotool", {"keyup", hotkey});
    ASSERT_TRUE(runUntil([this] { return !coordinator->appState().is(AppState::Kind::recording); }, 10000));
    EXPECT_EQ(tray.recordingAction()->text(), "Start Recording");
    EXPECT_FALSE(tray.tintAlpha().has_value());
}

TEST_F(Dictation, WithoutATrayTheProgramsClosedWindowLeavesTheHotkeyDictating) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    UserDefaults::shared().setValue("recording.soundEnabled", false);
    leaveToTheProgram();

    RunningProgram program;
    ASSERT_TRUE(program.start());
    const int before = DesktopNotices::lastId();
    // File > Close, once the window is on the screen.
    ASSERT_TRUE(RunningProgram::until([&] { return program.key("ctrl+w"); }));
    const QList<DesktopNotices::Notice> notices = onlyNoticeSince(before);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].summary, "Corvellan Is Still Running");

    ASSERT_NO_FATAL_FAILURE(dictateIntoTheProgram());
    EXPECT_TRUE(RunningProgram::until([&] { return target.text().trimmed() == "Hello from the cloud"; }))
        << target.text().toStdString();
    EXPECT_TRUE(program.isRunning());
}
