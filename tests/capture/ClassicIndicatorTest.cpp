/*
 * Pins down how the classic recording indicator moves, looks and reacts. The wave tests drive the
 * static WaveformView::step by hand with a state they own, a fixed time step and constant random
 * draws, so phase, boost and amplitude can be compared with exact numbers. The window tests share
 * a level monitor that runs on a fake audio input and the fixture's clock: showing the window
 * starts monitoring and animation, hiding it stops both, and clicks leave it as notifications on
 * the shared centre.
 */
#include "CaptureFixture.h"

#include "capture/MacAudioLevelMonitor.h"
#include "capture/views/RecordingIndicatorView.h"
#include "capture/views/RecordingIndicatorWindow.h"
#include "capture/views/WaveformView.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "support/FakeAudioInput.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// Both draws are constant, so each run gives the same wave. A first draw of 0 starts no flicker;
// the idle test below passes 100 to get one.
const WaveformView::Randomness neverFlickers{[] { return 0; }, [] { return 0.4; }};

// Ticks of 10 ms at a constant level; the seconds until the wave counts as quiet (or -1).
double secondsUntilQuiet(WaveformView::State& state, double level) {
    // 200 ticks cover 2 seconds, so a wave that never settles ends in -1 and fails the comparison
    // instead of looping forever.
    for (int tick = 1; tick <= 200; ++tick) {
        WaveformView::step(state, {}, 0.01, level, true, neverFlickers);
        if (state.isQuiet)
            return tick * 0.01;
    }
    return -1;
}

TEST(ClassicWaveform, SilenceCalmsTheWaveAfterAboutAThirdOfASecond) {
    WaveformView::State state;
    state.isQuiet = false;
    state.quietTimer = 0;
    // The tolerance accepts tick 35, 36 or 37, so one tick of rounding in the timer does no harm.
    EXPECT_NEAR(secondsUntilQuiet(state, 0.02), 0.36, 0.011);

    // The phase runs downwards, hence before minus after: 12 * 0.01 = 0.12.
    const double before = state.phase;
    WaveformView::step(state, {}, 0.01, 0.02, true, neverFlickers);
    EXPECT_NEAR(before - state.phase, 0.12, 1e-9) << "12 radians per second while quiet";
}

TEST(ClassicWaveform, ASuddenRiseIsASpikeThatDrivesTheAmplitudeToItsCap) {
    WaveformView::State state;
    WaveformView::step(state, {}, 0.01, 0.44, true, neverFlickers);
    EXPECT_TRUE(state.spikeDetected);
    EXPECT_GE(state.smoothedLevel, 0.75);
    EXPECT_EQ(state.amplitude, 12);
}

TEST(ClassicWaveform, TheAmplitudeStaysBetweenTwoAndTwelveAndIdlesAtItsBaseWhenQueued) {
    WaveformView::Options queued;
    queued.isQueued = true;
    WaveformView::State state;
    for (int tick = 0; tick < 500; ++tick) {
        WaveformView::step(state, queued, 0.01, 0.4, true, neverFlickers);
        EXPECT_GE(state.amplitude, 2);
        EXPECT_LE(state.amplitude, 12);
        // The sine term swings 1.5 around 3.5, so a queued wave stays between 2 and 5 whatever the
        // level of 0.4 asks for.
        EXPECT_NEAR(state.amplitude, std::sin(state.phase * 0.2) * 1.5 + 3.5, 1e-9);
    }
    EXPECT_EQ(WaveformView::stateColor(queued), QColor(Qt::yellow));

    // While idle a rare flicker boosts the wave and fades by 0.15 per tick.
    const WaveformView::Randomness alwaysFlickers{[] { return 100; }, [] { return 0.5; }};
    WaveformView::step(state, queued, 0.01, 0, true, alwaysFlickers);
    // The draw of 0.5 less one fade of 0.15 leaves 0.35; the next tick leaves 0.2.
    EXPECT_NEAR(state.reactiveBoost, 0.35, 1e-9);
    WaveformView::step(state, queued, 0.01, 0, true, neverFlickers);
    EXPECT_NEAR(state.reactiveBoost, 0.2, 1e-9);
}

class ClassicIndicatorTest : public CaptureFixture {
protected:
    // The clock belongs to the base class, so it is built before the monitor and outlives it.
    MacAudioLevelMonitor monitor{[] { return std::make_unique<FakeAudioInput>(); }, {}, clock};
};

TEST_F(ClassicIndicatorTest, AClickAnywhereOnThePillAsksOnceToToggle) {
    QList<QVariantMap> toggles;
    QObject receiver;
    NotificationCenter::shared().addObserver(Notifications::toggleRecordingRequest, &receiver,
                                             [&](const Notification& n) { toggles.append(n.userInfo); });
    RecordingIndicatorWindow window(monitor, clock, NotificationCenter::shared());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_TRUE(window.view()->isAnimating());

    QTest::mouseClick(window.view(), Qt::LeftButton, {}, QPoint(150, 25)); // the stop button
    QTest::mouseClick(window.view(), Qt::LeftButton, {}, QPoint(40, 25));  // the pill
    // Each click sends one request with empty user info, wherever it lands.
    EXPECT_EQ(toggles, (QList<QVariantMap>{{}, {}}));

    window.hide();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_FALSE(window.view()->isAnimating());
}

TEST_F(ClassicIndicatorTest, SitsCentredSixtyPointsAboveTheBottomOfTheMainScreen) {
    // x = (1920 - 180) / 2 = 870 and y = 1050 - 60 - 50 = 940.
    EXPECT_EQ(RecordingIndicatorWindow::placement(QRect(0, 0, 1920, 1050)), QRect(870, 940, 180, 50));
    RecordingIndicatorWindow window(monitor, clock, NotificationCenter::shared());
    EXPECT_EQ(window.geometry(),
              RecordingIndicatorWindow::placement(QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_EQ(RecordingIndicatorView::dotColor({}, 1), QColor::fromRgbF(1, 0, 0));
    RecordingIndicatorView::Options processing;
    processing.isProcessing = true;
    EXPECT_EQ(RecordingIndicatorView::dotColor(processing, 1), QColor(0x66, 0xCD, 0xAA));
}

} // namespace
