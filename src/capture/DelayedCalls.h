#pragma once

#include "platform/Clock.h"

#include <functional>
#include <list>
#include <memory>

// One-shot calls after a delay on the owner's clock, so sequences of waits never block the thread.
// Cancelled together when the owner goes away; safe to use from inside a call that is running.
class DelayedCalls {
public:
    explicit DelayedCalls(Clock& clock) : clock_(clock) {}
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    void after(int delayMs, std::function<void()> call);
    void cancelAll();
    bool isPending() const;

    Clock& clock() const { return clock_; }

private:
    struct Entry {
        std::unique_ptr<ClockTimer> timer;
        bool finished = false;
        bool running = false;
    };

    void purge();

    Clock& clock_;
    std::list<Entry> entries_;
};
