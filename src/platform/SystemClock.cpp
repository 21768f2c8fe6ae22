/*
 * Supplies wall time, elapsed time and timers from Qt. The wall time can jump when the system's
 * time is set; the elapsed count is separate from it.
 */
#include "platform/SystemClock.h"

#include <QTimer>

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::function<void()> onTimeout, bool repeating) {
        timer_.setSingleShot(!repeating);
        timer_.setTimerType(Qt::PreciseTimer);
        // No context object is given, so the callback runs directly in the thread where the timer
        // fires.
        QObject::connect(&timer_, &QTimer::timeout, [callback = std::move(onTimeout)] { callback(); });
    }
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

Clock& Clock::system() {
    // Made on the first call, so its monotonicMs counts from then.
    static SystemClock clock;
    return clock;
}

SystemClock::SystemClock() {
    elapsed_.start();
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMs() const {
    return elapsed_.elapsed();
}

std::unique_ptr<ClockTimer> SystemClock::makeTimer(std::function<void()> onTimeout, bool repeating) {
    return std::make_unique<QtClockTimer>(std::move(onTimeout), repeating);
}
