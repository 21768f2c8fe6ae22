/*
 * Simulates time as a millisecond counter that advance moves from one due timer to the next,
 * running callbacks on the way. Timers enter themselves in the clock's timers_ as plain pointers
 * and take themselves out when destroyed. The clock clears the back pointer of timers that outlive
 * it, so either side may be destroyed first.
 */
#include "support/FakeClock.h"

#include <algorithm>
#include <limits>

class FakeClock::Timer final : public ClockTimer {
public:
    Timer(FakeClock* clock, std::function<void()> onTimeout, bool repeating)
        : clock_(clock), onTimeout_(std::move(onTimeout)), repeating_(repeating) {
        clock_->timers_.append(this);
    }
    ~Timer() override {
        if (clock_)
            clock_->timers_.removeAll(this);
    }
    void start(int intervalMs) override {
        // A negative interval counts as 0: the timer is due at once but still fires only inside
        // advance, even advance(0).
        interval_ = std::max(0, intervalMs);
        dueAt_ = clock_->elapsedMs_ + interval_;
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    FakeClock* clock_;
    std::function<void()> onTimeout_;
    bool repeating_;
    bool active_ = false;
    qint64 interval_ = 0;
    qint64 dueAt_ = 0;
};

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

FakeClock::~FakeClock() {
    for (Timer* t : timers_)
        t->clock_ = nullptr;
}

QDateTime FakeClock::now() const {
    return start_.addMSecs(elapsedMs_);
}

std::unique_ptr<ClockTimer> FakeClock::makeTimer(std::function<void()> onTimeout, bool repeating) {
    return std::make_unique<Timer>(this, std::move(onTimeout), repeating);
}

void FakeClock::advance(qint64 ms) {
    const qint64 target = elapsedMs_ + ms;
    for (;;) {
        // The earliest due timer first; a callback may start, stop or destroy timers.
        Timer* next = nullptr;
        qint64 due = std::numeric_limits<qint64>::max();
        for (Timer* t : timers_) {
            // The strict comparison lets the timer created first win when two are due at the same
            // time.
            if (t->active_ && t->dueAt_ <= target && t->dueAt_ < due) {
                next = t;
                due = t->dueAt_;
            }
        }
        if (!next)
            break;
        elapsedMs_ = std::max(elapsedMs_, due);
        // The next due time builds on the last one: a 100 ms timer fires at 100 and 200 during
        // advance(250). A repeating timer with interval 0 would stay due forever and hang the
        // loop, so it fires once and stops.
        if (next->repeating_ && next->interval_ > 0)
            next->dueAt_ += next->interval_;
        else
            next->active_ = false;
        // Copied because the callback may destroy its own timer. The timer's state is settled
        // before the call, so a start or stop from inside it holds.
        auto callback = next->onTimeout_;
        callback();
    }
    elapsedMs_ = target;
}

int FakeClock::activeTimerCount() const {
    return static_cast<int>(
        std::count_if(timers_.cbegin(), timers_.cend(), [](Timer* t) { return t->active_; }));
}
