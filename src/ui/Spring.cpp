#include "ui/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Short fixed sub-steps keep the integration stable and the path independent of the frame rate.
constexpr double maxStep = 0.001;
constexpr double restDistance = 0.0005;
constexpr double restSpeed = 0.005;
constexpr int frameMs = 16;

} // namespace

Spring::Spring(double response, double dampingFraction) {
    const double period = std::max(response, 0.001);
    const double angular = 2 * std::numbers::pi / period;
    stiffness_ = angular * angular;
    damping_ = 2 * std::max(dampingFraction, 0.0) * angular;
}

void Spring::setTarget(double target) {
    target_ = target;
}

void Spring::jumpTo(double value) {
    value_ = value;
    target_ = value;
    velocity_ = 0;
}

void Spring::advance(double seconds) {
    if (!(seconds > 0) || isSettled())
        return;
    const int steps = int(std::ceil(seconds / maxStep));
    const double dt = seconds / steps;
    for (int i = 0; i < steps; ++i) {
        // Semi-implicit Euler: the speed first, then the place with the new speed.
        velocity_ += (-stiffness_ * (value_ - target_) - damping_ * velocity_) * dt;
        value_ += velocity_ * dt;
    }
    if (isSettled())
        jumpTo(target_);
}

bool Spring::isSettled() const {
    return std::abs(value_ - target_) < restDistance && std::abs(velocity_) < restSpeed;
}

SpringAnimation::SpringAnimation(double response, double dampingFraction, QObject* parent)
    : QObject(parent), spring_(response, dampingFraction) {
    timer_.setInterval(frameMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SpringAnimation::tick);
}

void SpringAnimation::setTarget(double target) {
    spring_.setTarget(target);
    if (spring_.isSettled() || timer_.isActive())
        return;
    clock_.start();
    timer_.start();
}

void SpringAnimation::jumpTo(double value) {
    timer_.stop();
    const bool moved = spring_.value() != value;
    spring_.jumpTo(value);
    if (moved)
        Q_EMIT valueChanged(value);
}

void SpringAnimation::tick() {
    // A frame that came late moves the spring by the time that really passed, at most a tenth of a second.
    const double seconds = std::min(clock_.restart() / 1000.0, 0.1);
    spring_.advance(seconds);
    if (spring_.isSettled())
        timer_.stop();
    Q_EMIT valueChanged(spring_.value());
}
