#pragma once

#include "platform/Clock.h"

#include <QList>

// A clock whose time moves only when a test advances it; timers fire in due order as time passes.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 30)));
    ~FakeClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return elapsedMs_; }
    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onTimeout, bool repeating = false) override;

    void advance(qint64 ms);
    int activeTimerCount() const;

private:
    class Timer;
    friend class Timer;

    QDateTime start_;
    qint64 elapsedMs_ = 0;
    QList<Timer*> timers_;
};
