#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class Clock;
class ClockTimer;

// A number that moves from where it stands to a new target over a fixed time along the usual ease-in-out
// curve, in frames of about 60 a second on the given clock, and only while it moves. Each frame hands the
// new value to onChange.
class EasedValue {
public:
    static constexpr int frameIntervalMs = 16;

    EasedValue(Clock& clock, int durationMs, std::function<void(double)> onChange);
    ~EasedValue();

    double value() const { return value_; }
    double target() const { return to_; }
    bool isMoving() const;

    // A new target starts a move from the current value; the same target again changes nothing.
    void setTarget(double target);
    // Puts the value there at once.
    void jumpTo(double value);

private:
    void frame();
    void scheduleFrame();

    Clock& clock_;
    int durationMs_;
    std::function<void(double)> onChange_;
    double from_ = 0.0;
    double to_ = 0.0;
    double value_ = 0.0;
    qint64 startMs_ = 0;
    std::unique_ptr<ClockTimer> timer_;
};
