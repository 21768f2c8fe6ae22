/*
 * Checks the motion of a damped spring and the animation that plays it in real time. Spring is
 * stepped by hand through advance, so its tests need no event loop and can use exact durations,
 * while SpringAnimation has to be waited for. In both, setTarget begins a motion towards the new
 * target and jumpTo ends it at the given value.
 */
#include "ui/Spring.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct Path {
    double peak = 0;
    double settledAt = -1; // seconds, or -1 when it never came to rest
};

// The spring is taken by value, so the caller's copy does not move. The 1e-9 keeps the last frame
// when the summed frame times land just above until.
Path follow(Spring spring, double frame, double until) {
    Path path;
    for (double t = frame; t <= until + 1e-9; t += frame) {
        spring.advance(frame);
        path.peak = std::max(path.peak, spring.value());
        if (path.settledAt < 0 && spring.isSettled())
            path.settledAt = t;
    }
    return path;
}

// The damping fraction decides the overshoot (about 1.5 % at 0.8, none at 1), the response how soon the
// value rests.
TEST(Spring, OvershootAndRestFollowResponseAndDamping) {
    struct Case {
        double response, damping, minPeak, maxPeak, restBefore;
    };
    // The peak is sampled at 60 frames a second and can miss the true top, so each case allows a
    // range. Theory gives an overshoot of exp(-pi * d / sqrt(1 - d * d)): about 0.37 at damping
    // 0.3, inside 1.3 to 1.45.
    for (const Case c : {Case{0.3, 0.8, 1.005, 1.03, 0.7}, Case{0.2, 0.8, 1.005, 1.03, 0.5},
                         Case{0.3, 1.0, 0.99, 1.001, 0.8}, Case{0.3, 0.3, 1.3, 1.45, 2.0}}) {
        Spring spring(c.response, c.damping);
        spring.setTarget(1);
        const Path path = follow(spring, 1.0 / 60, 3);
        EXPECT_GE(path.peak, c.minPeak) << c.response << " " << c.damping;
        EXPECT_LE(path.peak, c.maxPeak) << c.response << " " << c.damping;
        // Needed beside the upper limit, which the -1 of a spring that never rested would pass.
        EXPECT_GT(path.settledAt, 0) << c.response << " " << c.damping;
        EXPECT_LT(path.settledAt, c.restBefore) << c.response << " " << c.damping;
    }
}

// One step of 0.1 s must equal a hundred of 0.001 s, which an integration whose error grows with
// the step would fail.
TEST(Spring, ThePathDoesNotDependOnTheFrameRate) {
    Spring coarse(0.3, 0.8), fine(0.3, 0.8);
    coarse.setTarget(1);
    fine.setTarget(1);
    coarse.advance(0.1);
    for (int i = 0; i < 100; ++i)
        fine.advance(0.001);
    EXPECT_NEAR(coarse.value(), fine.value(), 1e-6);
    EXPECT_NEAR(coarse.velocity(), fine.velocity(), 1e-6);
}

// A new target while moving keeps place and speed: the value bends, it does not jump or restart.
TEST(Spring, ANewTargetKeepsPlaceAndSpeed) {
    Spring spring(0.3, 0.8);
    spring.setTarget(1);
    spring.advance(0.05);
    const double value = spring.value();
    const double velocity = spring.velocity();
    ASSERT_GT(velocity, 0);
    spring.setTarget(0);
    EXPECT_EQ(spring.value(), value);
    EXPECT_EQ(spring.velocity(), velocity);
    spring.advance(0.005);
    EXPECT_GT(spring.value(), value); // still carried upwards for a moment
    spring.advance(3);
    EXPECT_TRUE(spring.isSettled());
    // Exact on purpose: a spring at rest sits on its target, not merely near it.
    EXPECT_EQ(spring.value(), 0);

    spring.setTarget(0.7);
    spring.jumpTo(0.4);
    EXPECT_EQ(spring.value(), 0.4);
    EXPECT_EQ(spring.target(), 0.4);
    EXPECT_TRUE(spring.isSettled());
}

TEST(SpringAnimation, RunsOnlyWhileMovingAndEndsOnTheTarget) {
    SpringAnimation animation(0.2, 0.8);
    QSignalSpy changes(&animation, &SpringAnimation::valueChanged);
    animation.setTarget(0);
    EXPECT_FALSE(animation.isRunning()) << "already there";
    animation.setTarget(1);
    EXPECT_TRUE(animation.isRunning());
    // Waiting runs the event loop, without which the animation would get no frames.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animation.isRunning(); }, 3000));
    EXPECT_EQ(animation.value(), 1);
    EXPECT_GT(changes.size(), 5) << "moved over several frames";

    animation.setTarget(0);
    animation.jumpTo(0.25);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_EQ(animation.value(), 0.25);
}

} // namespace
