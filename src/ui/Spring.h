#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A damped spring pulling a value towards its target, described as the screens describe it: the response
// (the period of the undamped spring, in seconds) and the damping fraction (1 is critical, less overshoots).
// A new target keeps the value and its speed, so a moving value bends towards the new target smoothly.
class Spring {
public:
    Spring(double response, double dampingFraction);

    double value() const { return value_; }
    double velocity() const { return velocity_; }
    double target() const { return target_; }

    void setTarget(double target);
    // Puts the value at rest at once, with no movement.
    void jumpTo(double value);
    // Moves time on; steps of any size give the same path.
    void advance(double seconds);
    // Close enough to rest that a further frame would not show; the value is then exactly the target.
    bool isSettled() const;

private:
    double stiffness_;
    double damping_;
    double value_ = 0;
    double velocity_ = 0;
    double target_ = 0;
};

// A spring driven by the clock at about 60 frames a second, only while it moves.
class SpringAnimation : public QObject {
    Q_OBJECT
public:
    SpringAnimation(double response, double dampingFraction, QObject* parent = nullptr);

    double value() const { return spring_.value(); }
    bool isRunning() const { return timer_.isActive(); }
    void setTarget(double target);
    void jumpTo(double value);

Q_SIGNALS:
    void valueChanged(double value);

private:
    void tick();

    Spring spring_;
    QTimer timer_;
    QElapsedTimer clock_;
};
