/*
 * Blocks a job until its reply is in, and ends such waits early on a deadline, a budget or
 * abandon. Waiters and wakers meet in one State, guarded by its mutex; it is shared, so a reply
 * that finishes after the ReplyWaits is gone can still call wake. Once set, abandoned stays set.
 */
#include "commands/ReplyWaits.h"

#include <algorithm>
#include <chrono>

ReplyWaits::ReplyWaits(QDeadlineTimer deadline) : deadline_(deadline) {}

void ReplyWaits::State::wake() {
    // Taking the lock orders the wake after a waiter's check, so it cannot be missed.
    { const std::lock_guard lock(mutex); }
    changed.notify_all();
}

void ReplyWaits::abandon() {
    std::vector<std::function<void()>> cancels;
    {
        const std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
        // Taken out under the lock but run after it: cancelling a future can run a continuation
        // that calls wake, which locks the same mutex.
        cancels.swap(state_->cancels);
    }
    state_->changed.notify_all();
    for (const auto& cancel : cancels)
        cancel();
}

void ReplyWaits::bindCancel(std::function<void()> cancel) {
    {
        const std::lock_guard lock(state_->mutex);
        if (!state_->abandoned) {
            state_->cancels.push_back(std::move(cancel));
            return;
        }
    }
    cancel();
}

bool ReplyWaits::isAbandoned() const {
    const std::lock_guard lock(state_->mutex);
    return state_->abandoned;
}

bool ReplyWaits::waitUntil(const std::function<bool()>& done, int budgetMs) {
    QDeadlineTimer limit = deadline_;
    if (budgetMs >= 0)
        limit = std::min(limit, QDeadlineTimer(budgetMs));
    std::unique_lock lock(state_->mutex);
    // done is tested before the limits, so a reply already in counts even when the deadline has
    // passed.
    while (!done()) {
        if (state_->abandoned || limit.hasExpired())
            return false;
        if (limit.isForever())
            state_->changed.wait(lock);
        else
            state_->changed.wait_for(lock,
                                     std::chrono::milliseconds(std::max<qint64>(1, limit.remainingTime())));
    }
    return true;
}
