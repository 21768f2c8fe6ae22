/*
 * Checks the sound level shown during a recording, from the samples to the look of the meter and
 * the wave. The first part feeds constant blocks to a level monitor through a fake input and moves
 * the clock one tick at a time, reading the published level after each. The rest calls static
 * functions of the two views with plain numbers, so no widget is drawn. The wave's amplitude
 * depends on its previous value, which the tests pass in themselves.
 */
#include "CaptureFixture.h"

#include "capture/LocalAudioLevelMonitor.h"
#include "capture/views/UnifiedAudioMeterView.h"
#include "capture/views/UnifiedWaveformView.h"
#include "support/FakeAudioInput.h"

#include <QtEndian>

#include <cmath>

namespace {

// A block of 20 ms of a constant sample value.
QByteArray constantBlock(int16_t value) {
    // 320 samples of two bytes make 640 bytes, which is 20 ms at 16 kHz. The buffer can start
    // uninitialised because the loop writes every byte of it.
    QByteArray bytes(640, Qt::Uninitialized);
    for (int i = 0; i < 320; ++i)
        qToLittleEndian(value, bytes.data() + 2 * i);
    return bytes;
}

class LevelMonitorTest : public CaptureFixture {
protected:
    LevelMonitorTest()
        : monitor(
              [this] {
                  auto made = std::make_unique<FakeAudioInput>();
                  input = made.get();
                  return made;
              },
              {}, clock) {}

    // Feeds one block per tick and returns the published level after each.
    QList<float> run(int16_t value, int ticks) {
        QList<float> levels;
        for (int i = 0; i < ticks; ++i) {
            input->feed(constantBlock(value));
            clock.advance(LocalAudioLevelMonitor::tickMs);
            levels.append(monitor.currentLevel());
        }
        return levels;
    }

    // Declared before the monitor, so it is already set to null when the monitor is built. The
    // factory fills it in and hands the ownership to the monitor, so run() may be called only
    // after monitoring has started.
    FakeAudioInput* input = nullptr;
    LocalAudioLevelMonitor monitor;
};

// The quiet value 60 is about -54.7 dBFS, just under the point where normalise reaches zero. Four
// ticks are one more than the smoothing looks back, so the quiet values no longer weigh in the
// last loud level.
TEST_F(LevelMonitorTest, QuietInputReadsZeroAndFullScaleStaysBelowHalf) {
    monitor.startMonitoring();
    // -54 dBFS is a sample value of about 65.
    EXPECT_EQ(run(60, 4).last(), 0.0f);
    const QList<float> loud = run(32767, 4);
    EXPECT_NEAR(loud.last(), 0.438, 0.002);
    EXPECT_NEAR(monitor.peakLevel(), 0.405, 0.001);
}

TEST_F(LevelMonitorTest, TheFirstTwoTicksAreUnsmoothedThenTheLastThreeAreWeighted) {
    EXPECT_FLOAT_EQ(LocalAudioLevelMonitor::normalise(-54), 0.0f);
    EXPECT_FLOAT_EQ(LocalAudioLevelMonitor::normalise(0), 0.675f);
    EXPECT_FLOAT_EQ(LocalAudioLevelMonitor::normalise(-160), 0.0f);
    EXPECT_FLOAT_EQ(LocalAudioLevelMonitor::weightedLevel({0.4f}), 0.4f);
    EXPECT_FLOAT_EQ(LocalAudioLevelMonitor::weightedLevel({0.1f, 0.4f}), 0.4f);
    // The newest value stands last and weighs most: 0.1 x 0.2 + 0.2 x 0.3 + 0.4 x 0.5 = 0.28.
    EXPECT_FLOAT_EQ(LocalAudioLevelMonitor::weightedLevel({0.1f, 0.2f, 0.4f}), 0.02f + 0.06f + 0.2f);
}

TEST_F(LevelMonitorTest, StoppingResetsTheLevelsAndStopsTheTicks) {
    monitor.startMonitoring();
    // The second start must not add a timer, or a single stop would leave one ticking.
    monitor.startMonitoring();
    EXPECT_EQ(clock.activeTimerCount(), 1);
    run(20000, 3);
    monitor.stopMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_EQ(monitor.currentLevel(), 0.0f);
    EXPECT_EQ(monitor.peakLevel(), 0.0f);
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_FALSE(input->isCapturing());
}

TEST(WaveformMaths, AmplitudeFollowsTheLevelFastUpAndSlowlyDown) {
    struct Case {
        double amplitude;
        bool recording;
        bool processing;
        double level;
        double expected;
    };
    // Each step moves the amplitude by a share of its distance to a target: 8 + 0.3 x (12 - 8) =
    // 9.2 when rising, 12 - 0.12 x (12 - 3.278) = 10.953 when falling, and 12 x 0.88 = 10.56 in
    // silence. The idle case gives 8 although the amplitude was 5 and the level 0.3.
    for (const Case c : {
             Case{8, true, false, 0.5, 9.2},            // rising towards the 12 cap, factor 0.3
             Case{12, true, false, 0.1, 10.9533344399}, // falling towards 3.278, factor 0.12
             Case{12, true, false, 0.0, 10.56},         // silence: falling towards flat
             Case{0, true, false, 0.1, 0.9833360998},   // just above 0.08 it rises again
             Case{5, false, false, 0.3, 8},             // idle
         }) {
        EXPECT_NEAR(UnifiedWaveformView::nextAmplitude(c.amplitude, 0, c.recording, c.processing, c.level),
                    c.expected, 1e-9)
            << c.amplitude << " " << c.level;
    }
    for (double phase = 0; phase > -60; phase -= 0.7) {
        // Processing wins when both flags are set. The recording rule could take 8 down to no less
        // than 8 x 0.88 = 7.04 in one step, which is above the upper bound of 6.
        const double a = UnifiedWaveformView::nextAmplitude(8, phase, true, true, 0.4);
        EXPECT_GE(a, 3.0);
        EXPECT_LE(a, 6.0);
    }
}

TEST(WaveformMaths, ASilentInputSettlesOnAFlatLine) {
    double amplitude = 12;
    int ticks = 0;
    // Multiplying by 0.88 alone would still leave about 0.00003 of the 12 after 100 ticks, so the
    // exact zero needs a small remainder to be cut off. The level 0.08 is the loudest that still
    // counts as silence.
    for (; amplitude > 0 && ticks < 100; ++ticks)
        amplitude = UnifiedWaveformView::nextAmplitude(amplitude, -0.05 * ticks, true, false, 0.08);
    ASSERT_EQ(amplitude, 0) << "still " << amplitude << " after " << ticks << " ticks";
    for (const double phase : {0.0, -1.3, -7.9}) {
        const QRectF bounds =
            UnifiedWaveformView::wavePath(QSizeF(68, 24), phase, amplitude, 0, 0.75).boundingRect();
        EXPECT_EQ(bounds.height(), 0) << phase;
    }
}

TEST(WaveformMaths, NoWaveLeavesItsWidthOrSwingsBeyondItsBound) {
    const QSizeF canvas(68, 24);
    // The swing is measured from 12, the middle of the 24 high canvas. Its bound grows with the
    // share: about 17.0 for 0.75 and about 6.8 for 0.3.
    for (double phase = 0; phase > -20; phase -= 0.37) {
        for (const auto& [offset, share] : {std::pair{0.0, 0.75}, {M_PI / 2, 0.45}, {M_PI / 4, 0.3}}) {
            const QRectF bounds =
                UnifiedWaveformView::wavePath(canvas, phase, 12, offset, share).boundingRect();
            EXPECT_GE(bounds.left(), 0);
            EXPECT_LE(bounds.right(), 68);
            // a is at most 11 here; the middle is up to 35 % taller and the three terms add up to 1.4.
            EXPECT_LE(std::abs(bounds.top() - 12), 12 * share * 1.35 * 1.4 + 1e-9);
            EXPECT_LE(std::abs(bounds.bottom() - 12), 12 * share * 1.35 * 1.4 + 1e-9);
        }
    }
}

TEST(MeterMaths, FillAndColourFollowTheLevel) {
    struct Case {
        float level;
        double fill;
        QColor colour;
    };
    // The fill is 3.6 times the level and is capped at 1: 0.1 gives 0.36, while 0.4 would give
    // 1.44 and is cut to 1.
    for (const Case c : {Case{0.1f, 0.36, Qt::green}, Case{0.2f, 0.72, Qt::yellow}, Case{0.25f, 0.9, Qt::red},
                         Case{0.4f, 1.0, Qt::red}}) {
        EXPECT_NEAR(UnifiedAudioMeterView::displayLevel(true, false, c.level, 0), c.fill, 1e-6) << c.level;
        EXPECT_EQ(UnifiedAudioMeterView::meterColor(true, false, c.level), c.colour) << c.level;
    }
    EXPECT_EQ(UnifiedAudioMeterView::displayLevel(false, false, 0.3f, 0), 0.0);
    EXPECT_EQ(UnifiedAudioMeterView::meterColor(false, false, 0.3f), QColor(Qt::green));
    // While processing, the fill moves with the time alone; the level passed in is 0 and the bar
    // still stays at least 0.6 full.
    for (double t = 0; t < 10; t += 0.3) {
        const double fill = UnifiedAudioMeterView::displayLevel(false, true, 0, t);
        EXPECT_GE(fill, 0.6);
        EXPECT_LE(fill, 1.0);
    }
}

} // namespace
