/*
 * Checks on a repeating timer whether a coordinator exists and enough time has passed, then emits
 * ready or gaveUp and ends the run. While no coordinator exists the timer rests but running_ stays
 * true, so coordinatorAppeared can resume the same run with its original start time.
 */
#include "app/ReadinessPoll.h"

ReadinessPoll::ReadinessPoll(Clock& clock, std::function<bool()> coordinatorExists, QObject* parent)
    : QObject(parent), clock_(clock), coordinatorExists_(std::move(coordinatorExists)) {
    timer_ = clock_.makeTimer([this] { tick(); }, true);
}

ReadinessPoll::~ReadinessPoll() = default;

void ReadinessPoll::start(bool tutorialSeen, qint64 minimumMs) {
    startedAtMs_ = clock_.monotonicMs();
    tutorialSeen_ = tutorialSeen;
    minimumMs_ = minimumMs;
    running_ = true;
    timer_->start(tickMs);
}

bool ReadinessPoll::isRunning() const {
    return running_;
}

bool ReadinessPoll::isTicking() const {
    return timer_->isActive();
}

void ReadinessPoll::coordinatorAppeared() {
    // Does nothing before start, after the run has ended or while the timer is already going.
    if (!running_ || timer_->isActive())
        return;
    // The timer starts before the direct check, so that tick can stop it again if the run ends
    // there.
    timer_->start(tickMs);
    tick();
}

void ReadinessPoll::tick() {
    const qint64 elapsed = clock_.monotonicMs() - startedAtMs_;
    if (!coordinatorExists_()) {
        timer_->stop();
        return;
    }
    if (tutorialSeen_ && elapsed >= minimumMs_) {
        timer_->stop();
        // Cleared before the signal, so a receiver sees the run as over and may start a new one.
        running_ = false;
        Q_EMIT ready();
    } else if (!tutorialSeen_ && elapsed >= giveUpMs) {
        timer_->stop();
        running_ = false;
        Q_EMIT gaveUp();
    }
}
