#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

// A restartable timer made by a Clock. Its callback runs on the thread that made it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void start(int intervalMs) = 0; // restarts when already running
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Time as the program sees it. Code whose behaviour depends on elapsed time takes a Clock so tests can
// move time with a fake one.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;      // wall-clock time
    virtual qint64 monotonicMs() const = 0; // never goes back; for measuring intervals

    // A timer that calls onTimeout once per start, or every interval when repeating.
    virtual std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onTimeout,
                                                  bool repeating = false) = 0;

    static Clock& system();
};
