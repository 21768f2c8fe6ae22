/*
 * Tests the recording indicator wired to a shortcut service, a level monitor, stored settings and
 * the notification centre, with fake keys, fake audio and a clock moved by hand. Showing a state
 * drives the window, its pulsing view, the monitor and the grab of Escape together. Escape and the
 * stop button answer with a toggle notification, which the fixture collects. Events are drained
 * before the window is looked at, because showing and hiding need not be finished when the calls
 * return. The last tests check the colours and geometry as plain functions, and a coordinator that
 * publishes its writes later.
 */
#include "CaptureFixture.h"

#include "capture/KeyboardShortcutService.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/UnifiedRecordingCoordinator.h"
#include "capture/views/UnifiedRecordingIndicatorView.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "capture/views/UnifiedWaveformView.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "support/AccessibleControls.h"
#include "support/FakeAudioInput.h"
#include "support/FakeHotkeyRegistrar.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

namespace {

const KeyCombination escapeKey{Qt::Key_Escape, Qt::NoModifier};

class RecordingIndicatorTest : public CaptureFixture {
protected:
    RecordingIndicatorTest() {
        NotificationCenter::shared().addObserver(
            Notifications::toggleRecordingRequest, &receiver,
            [this](const Notification& n) { toggles.append(n.userInfo); });
    }

    void showAndSettle(bool recording, bool processing) {
        indicator.show(recording, processing, false);
        drainEvents();
    }

    FakeHotkeyRegistrar registrar{defaults};
    KeyboardShortcutService shortcuts{registrar, clock, log, NotificationCenter::shared()};
    LocalAudioLevelMonitor monitor{[] { return std::make_unique<FakeAudioInput>(); }, {}, clock};
    // The indicator is given the shortcuts and the monitor, so it is declared after them: members
    // are built in this order and destroyed in reverse.
    UnifiedRecordingIndicatorWindow indicator{
        {shortcuts, monitor, defaults, clock, NotificationCenter::shared()}};
    QObject receiver;
    QList<QVariantMap> toggles;
};

TEST_F(RecordingIndicatorTest, SizesFollowTheSettingAndUnknownValuesAreMedium) {
    for (const auto& [setting, size] : {std::pair{"small", QSize(200, 60)},
                                        {"medium", QSize(280, 80)},
                                        {"large", QSize(360, 100)},
                                        {"huge", QSize(280, 80)},
                                        {"", QSize(280, 80)}})
        EXPECT_EQ(UnifiedRecordingIndicatorWindow::windowSize(setting), size) << setting;
}

TEST_F(RecordingIndicatorTest, SitsCentredTwentyPointsAboveTheBottomOfTheScreen) {
    // The window is centred in width and its lower edge stays 20 above the bottom: (1920 - 280) /
    // 2 = 820 and 1050 - 80 - 20 = 950. For the second screen its own origin is added: 1920 +
    // (1280 - 200) / 2 = 2460 and 30 + 994 - 60 - 20 = 944.
    EXPECT_EQ(UnifiedRecordingIndicatorWindow::placement(QRect(0, 0, 1920, 1050), QSize(280, 80)),
              QRect(820, 950, 280, 80));
    // A second screen to the right, with a panel at its top.
    EXPECT_EQ(UnifiedRecordingIndicatorWindow::placement(QRect(1920, 30, 1280, 994), QSize(200, 60)),
              QRect(2460, 944, 200, 60));
}

TEST_F(RecordingIndicatorTest, ShowingMakesAFocuslessWindowAtTheBottomCentre) {
    showAndSettle(true, false);
    QWidget* window = indicator.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(280, 80));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // The available geometry leaves out panels and docks, so the expected place is above a panel
    // at the bottom.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->geometry(), UnifiedRecordingIndicatorWindow::placement(screen, QSize(280, 80)));
    EXPECT_TRUE(indicator.acceptsMouse());
    EXPECT_TRUE(indicator.view()->isPulsing());
    EXPECT_TRUE(monitor.isMonitoring());

    // A new size has to reach a window that is already showing, and the window is placed afresh so
    // that it stays centred.
    defaults.setValue(UnifiedRecordingIndicatorWindow::indicatorSizeKey, "large");
    drainEvents();
    EXPECT_EQ(window->geometry(), UnifiedRecordingIndicatorWindow::placement(screen, QSize(360, 100)));
}

TEST_F(RecordingIndicatorTest, HidingStopsEveryTimerAndHidesOnce) {
    showAndSettle(true, false);
    indicator.recordingState().update(false, false, UnifiedRecordingIndicatorState::TranscriptionMode::cloud);
    indicator.hide();
    // The second hide comes before the events of the first are drained. It must do no harm, and it
    // must not spoil the show at the end of the test.
    indicator.hide();
    drainEvents();
    EXPECT_FALSE(indicator.window()->isVisible());
    EXPECT_FALSE(indicator.acceptsMouse());
    EXPECT_FALSE(indicator.view()->isPulsing());
    EXPECT_FALSE(indicator.view()->waveform()->isAnimating());
    EXPECT_FALSE(monitor.isMonitoring());
    // One count covers all timers on the test clock, including those that have no query of their
    // own above.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    showAndSettle(false, true);
    EXPECT_TRUE(indicator.window()->isVisible()) << "a later hide-and-show works again";
}

TEST_F(RecordingIndicatorTest, EscapeCancelsOnlyWhileARecordingIsShownAndIsFreeOtherwise) {
    EXPECT_FALSE(registrar.isGrabbed(escapeKey));
    showAndSettle(true, false);
    EXPECT_TRUE(registrar.isGrabbed(escapeKey));
    registrar.press(escapeKey);
    registrar.release(escapeKey);
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_EQ(toggles.first().value("userCancelled"), QVariant(true));

    // The window stays on screen but changes to processing, so it is the state and not the
    // visibility that decides whether Escape cancels.
    showAndSettle(false, true);
    registrar.press(escapeKey);
    registrar.release(escapeKey);
    EXPECT_EQ(toggles.size(), 1) << "nothing to cancel while processing";

    indicator.hide();
    drainEvents();
    EXPECT_FALSE(registrar.isGrabbed(escapeKey));
}

TEST_F(RecordingIndicatorTest, AProcessingLookLeftOnScreenGoesAwayAfterFifteenSeconds) {
    showAndSettle(false, true);
    EXPECT_TRUE(indicator.isProcessingGuardRunning());
    // The limit is exact: at 14,999 ms the window still stands, and one more millisecond hides it
    // and also clears the processing state.
    clock.advance(14'999);
    drainEvents();
    EXPECT_TRUE(indicator.window()->isVisible());
    clock.advance(1);
    drainEvents();
    EXPECT_FALSE(indicator.window()->isVisible());
    EXPECT_FALSE(indicator.recordingState().isProcessing());

    // Going back to recording after 10 s has to stop the guard, or it would hide the window 5 s
    // into the new recording.
    showAndSettle(false, true);
    clock.advance(10'000);
    showAndSettle(true, false);
    EXPECT_FALSE(indicator.isProcessingGuardRunning()) << "recording again stops the guard";
}

TEST_F(RecordingIndicatorTest, LocalProcessingNotificationsArmTheGuardAndHideTheWindow) {
    showAndSettle(false, true);
    // By the check below, 20 s have passed since the window was shown. The first guard would have
    // run out at 15 s, so it can still be running only because the notification at 10 s started it
    // anew.
    clock.advance(10'000);
    NotificationCenter::shared().post(Notifications::localProcessingStarted);
    clock.advance(10'000);
    EXPECT_TRUE(indicator.isProcessingGuardRunning()) << "re-armed for a full 15 s";

    // The mode is set to local first, so the last check can show that completion clears the
    // processing flag but leaves the mode as it was.
    indicator.recordingState().update(false, true, UnifiedRecordingIndicatorState::TranscriptionMode::local);
    NotificationCenter::shared().post(Notifications::localProcessingCompleted);
    drainEvents();
    EXPECT_FALSE(indicator.window()->isVisible());
    EXPECT_FALSE(indicator.recordingState().isProcessing());
    EXPECT_EQ(indicator.recordingState().transcriptionMode(),
              UnifiedRecordingIndicatorState::TranscriptionMode::local);
}

TEST_F(RecordingIndicatorTest, TheStopButtonIsNamedForAssistiveTechnologyAndCancelsOnlyWhileRecording) {
    showAndSettle(true, false);
    EXPECT_EQ(AccessibleControls::buttonNames(indicator.window()), QStringList{"Stop recording"});
    ASSERT_TRUE(AccessibleControls::press(indicator.window(), "Stop recording"));
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_EQ(toggles.first().value("userCancelled"), QVariant(true));
    // It sits where the cross is drawn, so a click on the cross is a click on it.
    UnifiedRecordingIndicatorView* view = indicator.view();
    // The drawn rectangle has fractional coordinates while a widget has whole ones, so the two are
    // compared after rounding.
    EXPECT_EQ(view->stopButton()->geometry(),
              UnifiedRecordingIndicatorView::stopButtonRect(view->size()).toRect());

    showAndSettle(false, true);
    EXPECT_FALSE(view->stopButton()->isEnabled());
    // The result is not checked because the button is disabled by now. Calling stopTapped directly
    // goes round the button and shows that the view itself also ignores a stop while processing.
    AccessibleControls::press(indicator.window(), "Stop recording");
    view->stopTapped();
    EXPECT_EQ(toggles.size(), 1);
}

TEST_F(RecordingIndicatorTest, TheLevelVisualFollowsTheStyleSetting) {
    showAndSettle(true, false);
    // Only the exact value "meter" selects the meter; an empty or unknown style gives the
    // waveform. No events are drained after the setting is written, so the view has to follow it
    // at once.
    for (const auto& [style, meter] :
         {std::pair{"meter", true}, {"waveform", false}, {"", false}, {"bars", false}}) {
        defaults.setValue(UnifiedRecordingIndicatorView::indicatorStyleKey, style);
        EXPECT_EQ(indicator.view()->showsMeter(), meter) << style;
    }
}

TEST(IndicatorLook, TheDotPulsesFromDullToPureRed) {
    struct Case {
        double p;
        double r, g, b;
    };
    // Each channel runs in a straight line between its ends: at p = 0.5 red is 0.6 + 0.4 x 0.5 =
    // 0.8, and green and blue are 0.2 - 0.2 x 0.5 = 0.1.
    for (const Case c : {Case{0, 0.6, 0.2, 0.2}, Case{0.5, 0.8, 0.1, 0.1}, Case{1, 1, 0, 0}}) {
        const QColor colour = UnifiedRecordingIndicatorView::dotColor(false, c.p);
        EXPECT_NEAR(colour.redF(), c.r, 0.003);
        EXPECT_NEAR(colour.greenF(), c.g, 0.003);
        EXPECT_NEAR(colour.blueF(), c.b, 0.003);
    }
    EXPECT_EQ(UnifiedRecordingIndicatorView::dotColor(true, 0.3), QColor(0x66, 0xCD, 0xAA));
    // The pill is centred in the window: (280 - 175) / 2 = 52.5 and (80 - 60) / 2 = 10. The stop
    // button has to lie wholly inside it.
    EXPECT_EQ(UnifiedRecordingIndicatorView::pillRect(QSizeF(280, 80)), QRectF(52.5, 10, 175, 60));
    EXPECT_TRUE(UnifiedRecordingIndicatorView::pillRect(QSizeF(280, 80))
                    .contains(UnifiedRecordingIndicatorView::stopButtonRect(QSizeF(280, 80))));
}

TEST(UnifiedRecordingCoordinator, WritesLandOneTurnLaterInTheirOrder) {
    UnifiedRecordingCoordinator coordinator;
    QList<QString> seen;
    QObject::connect(&coordinator, &UnifiedRecordingCoordinator::isRecordingChanged,
                     [&](bool recording) { seen.append(recording ? "recording" : "idle"); });
    QObject::connect(&coordinator, &UnifiedRecordingCoordinator::transcriptionModeChanged, [&](auto mode) {
        seen.append(mode == UnifiedRecordingCoordinator::TranscriptionMode::local ? "local" : "cloud");
    });
    // Both writes are made before the event loop runs. They must not merge into the final state:
    // observers see the first write in full, its recording flag before its mode, and then the
    // second.
    coordinator.setRecording(true, UnifiedRecordingCoordinator::TranscriptionMode::local);
    coordinator.setRecording(false, UnifiedRecordingCoordinator::TranscriptionMode::cloud);
    EXPECT_FALSE(coordinator.isRecording());
    EXPECT_TRUE(seen.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (QList<QString>{"recording", "local", "idle", "cloud"}));
    EXPECT_EQ(coordinator.transcriptionMode(), UnifiedRecordingCoordinator::TranscriptionMode::cloud);
}

} // namespace
