/*
 * Drives a ReadinessPoll on a hand-moved clock and counts its two outcomes, ready and gaveUp, with
 * signal spies. The tests set the flag that the poll reads as the coordinator's presence, then
 * advance time to just before and exactly onto a limit. The expected limits are 2000 ms to ready
 * after start(true) and 10000 ms to giving up after start(false), both measured from the latest
 * start.
 */
#include "app/ReadinessPoll.h"
#include "support/FakeClock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct PollFixture : ::testing::Test {
    FakeClock clock;
    bool coordinator = false;
    // Captures the fixture, so a test can flip the flag after construction; the spies below need
    // poll to be constructed first.
    ReadinessPoll poll{clock, [this] { return coordinator; }};
    QSignalSpy ready{&poll, &ReadinessPoll::ready};
    QSignalSpy gaveUp{&poll, &ReadinessPoll::gaveUp};
};

TEST_F(PollFixture, WithTheTutorialSeenTheLaunchScreenStaysTheMinimumEvenWhenTheCoordinatorExists) {
    coordinator = true;
    poll.start(true);
    clock.advance(1900);
    EXPECT_EQ(ready.count(), 0);
    clock.advance(100);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(poll.isRunning());
    clock.advance(5000);
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(PollFixture, WhileTheCoordinatorIsAbsentNothingHappensAndTheTimerRests) {
    poll.start(true, 0);
    clock.advance(60000);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(gaveUp.count(), 0);
    EXPECT_TRUE(poll.isRunning());
    EXPECT_FALSE(poll.isTicking());
    EXPECT_EQ(clock.activeTimerCount(), 0);

    coordinator = true;
    // No timer is active to notice the changed flag, so this call has to prompt the check.
    poll.coordinatorAppeared();
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(PollFixture, ACoordinatorAppearingLateStillWaitsOutTheMinimumFromTheStart) {
    poll.start(true);
    clock.advance(500);
    coordinator = true;
    poll.coordinatorAppeared();
    EXPECT_EQ(ready.count(), 0);
    // 500 + 1500 reaches 2000 ms from the start, though only 1500 ms since the coordinator
    // appeared.
    clock.advance(1500);
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(PollFixture, WithoutTheTutorialSeenItGivesUpAfterTenSecondsWithoutMarkingReady) {
    coordinator = true;
    poll.start(false);
    clock.advance(9900);
    EXPECT_EQ(gaveUp.count(), 0);
    clock.advance(100);
    EXPECT_EQ(gaveUp.count(), 1);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_FALSE(poll.isRunning());
}

TEST_F(PollFixture, TheGiveUpCountsOnlyOnceTheCoordinatorExists) {
    poll.start(false);
    clock.advance(30000);
    EXPECT_EQ(gaveUp.count(), 0);
    coordinator = true;
    // The 30000 ms already waited exceed the limit, so giving up needs no further clock advance.
    poll.coordinatorAppeared();
    EXPECT_EQ(gaveUp.count(), 1);
}

TEST_F(PollFixture, StartingAgainResetsTheStartTime) {
    coordinator = true;
    poll.start(true);
    clock.advance(1500);
    poll.start(true);
    clock.advance(1500);
    // 3000 ms after the first start but only 1500 ms after the second.
    EXPECT_EQ(ready.count(), 0);
    clock.advance(500);
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(PollFixture, AnAppearingCoordinatorBeforeTheStartChangesNothing) {
    coordinator = true;
    poll.coordinatorAppeared();
    clock.advance(5000);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_FALSE(poll.isRunning());
}

} // namespace
