/*
 * Moves a number to its target by setting a start value, an end value and a start time, then
 * working out each frame from the time elapsed. Late or skipped frames therefore never stretch a
 * move. Each frame books the next one until the duration is over.
 */
#include "ui/EasedValue.h"

#include "platform/Clock.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace {

const QEasingCurve& easeInOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return bezier;
    }();
    return curve;
}

} // namespace

EasedValue::EasedValue(Clock& clock, int durationMs, std::function<void(double)> onChange)
    : clock_(clock), durationMs_(durationMs), onChange_(std::move(onChange)) {}

// Defined here because the header only declares ClockTimer, and unique_ptr needs the complete type
// to delete it.
EasedValue::~EasedValue() = default;

bool EasedValue::isMoving() const {
    return timer_ && timer_->isActive();
}

void EasedValue::setTarget(double target) {
    if (target == to_ && (isMoving() || value_ == target))
        return;
    from_ = value_;
    to_ = target;
    startMs_ = clock_.monotonicMs();
    if (!timer_)
        timer_ = clock_.makeTimer([this] { frame(); });
    scheduleFrame();
}

void EasedValue::scheduleFrame() {
    // The last frame lands on the end, so the move takes exactly its duration.
    const qint64 remaining = startMs_ + durationMs_ - clock_.monotonicMs();
    // At least 1 ms, at most one frame: 192 ms into a 200 ms move, the timer gets 8 rather than
    // 16.
    timer_->start(int(std::clamp<qint64>(remaining, 1, frameIntervalMs)));
}

void EasedValue::jumpTo(double value) {
    if (timer_)
        timer_->stop();
    from_ = to_ = value;
    if (value_ == value)
        return;
    value_ = value;
    onChange_(value_);
}

void EasedValue::frame() {
    // The lower bound of 1 avoids dividing by a zero duration.
    const double elapsed = double(clock_.monotonicMs() - startMs_) / std::max(durationMs_, 1);
    if (elapsed >= 1.0) {
        value_ = to_; // exactly, not within rounding of it
    } else {
        value_ = from_ + (to_ - from_) * easeInOut().valueForProgress(elapsed);
        scheduleFrame();
    }
    onChange_(value_);
}
