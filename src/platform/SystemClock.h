/*
 * The Clock backed by real system time; each object measures monotonicMs from its own
 * construction.
 */
#pragma once

#include "platform/Clock.h"

#include <QElapsedTimer>

class SystemClock final : public Clock {
public:
    SystemClock();
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<ClockTimer> makeTimer(std::function<void()> onTimeout, bool repeating) override;

private:
    QElapsedTimer elapsed_;
};
