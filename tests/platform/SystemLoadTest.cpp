/*
 * Checks the count of other runnable threads and the scope object that shortens thread time
 * slices, both against what the running kernel reports.
 */
#include "platform/SystemLoad.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(SystemLoad, CountsOtherThreadsThatWantAProcessor) {
    // Threads that never wait are running or ready to run at every read.
    std::atomic<bool> stop = false;
    std::vector<std::thread> spinners;
    for (int i = 0; i < 2; ++i)
        spinners.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    // Leaves the new threads time to start before the count is read.
    QThread::msleep(50);
    const std::optional<int> others = SystemLoad::othersRunnable();
    // Stops and joins before any assertion, because a failed ASSERT returns at once and destroying
    // a joinable std::thread ends the program.
    stop = true;
    for (std::thread& spinner : spinners)
        spinner.join();
    ASSERT_TRUE(others.has_value()) << "the kernel's count could not be read";
    // A lower bound, as other work on the machine may add to the count.
    EXPECT_GE(*others, 2);
}

TEST(SystemLoad, ShortTimeSlicesReachThreadsStartedMeanwhileAndEndWithTheScope) {
    const std::optional<unsigned long long> before = SystemLoad::timeSliceNs();
    if (!before)
        GTEST_SKIP() << "this kernel gives threads no time slices of their own";
    std::optional<unsigned long long> inScope;
    std::optional<unsigned long long> started;
    {
        const SystemLoad::ShortTimeSlices slices;
        inScope = SystemLoad::timeSliceNs();
        // Started and joined within the scope, so it reads its slice while the shorter ones apply.
        std::thread([&started] { started = SystemLoad::timeSliceNs(); }).join();
    }
    ASSERT_TRUE(inScope.has_value());
    EXPECT_LT(*inScope, *before);
    EXPECT_EQ(started, inScope);
    EXPECT_EQ(SystemLoad::timeSliceNs(), before);
}
