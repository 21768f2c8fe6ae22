/*
 * Pins how the mode menu stretches the silence threshold: opening puts 10.0 into the
 * configuration, and closing puts back a remembered value.
 */
#include "transcription/VoiceActivityDetector.h"

#include <gtest/gtest.h>

namespace {

TEST(VoiceActivityDetectorTest, stretchesSilenceWhileTheModeMenuIsOpenAndRestoresIt) {
    VoiceActivityDetector detector;
    detector.setModeMenuOpen(true);
    EXPECT_DOUBLE_EQ(detector.configuration().silenceDurationThreshold, 10.0);
    detector.setModeMenuOpen(false);
    EXPECT_DOUBLE_EQ(detector.configuration().silenceDurationThreshold, 1.0);

    VADConfiguration custom;
    custom.silenceDurationThreshold = 2.0;
    // The next open must remember this 2.0, not the 1.0 saved by the first one.
    detector.setConfiguration(custom);
    detector.setModeMenuOpen(true);
    detector.setModeMenuOpen(false);
    EXPECT_DOUBLE_EQ(detector.configuration().silenceDurationThreshold, 2.0);
}

TEST(VoiceActivityDetectorTest, closingWithoutOpeningRestoresTheRememberedValue) {
    VoiceActivityDetector detector;
    VADConfiguration custom;
    custom.silenceDurationThreshold = 3.5;
    detector.setConfiguration(custom);
    // No open has saved 3.5, so closing writes the initially remembered 1.0 over it.
    detector.setModeMenuOpen(false);
    EXPECT_DOUBLE_EQ(detector.configuration().silenceDurationThreshold, 1.0);
    EXPECT_FALSE(detector.isModeMenuOpen());
}

} // namespace
