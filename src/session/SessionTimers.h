#pragma once

#include <functional>
#include <list>
#include <memory>

class Clock;
class ClockTimer;

// One-shot calls after a delay on a Clock, owned by the object that schedules them: they die with it.
class SessionTimers {
public:
    explicit SessionTimers(Clock& clock);
    ~SessionTimers();

    void after(int delayMs, std::function<void()> work);
    void cancelAll();

private:
    struct Call {
        std::unique_ptr<ClockTimer> timer;
        bool finished = false;
    };

    Clock& clock_;
    std::list<Call> calls_;
};
