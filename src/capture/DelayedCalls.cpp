/*
 * Keeps each delayed call in a list entry with its own timer; the list never moves its entries, so
 * the pointer each timer callback holds stays valid until a later after() or cancelAll() purges
 * the finished entry.
 */
#include "capture/DelayedCalls.h"

void DelayedCalls::after(int delayMs, std::function<void()> call) {
    purge();
    entries_.emplace_back();
    Entry* entry = &entries_.back();
    entry->timer = clock_.makeTimer([entry, call = std::move(call)] {
        if (entry->finished)
            return;
        // A timer is destroyed only after its call returned, never from inside it.
        entry->running = true;
        call();
        entry->running = false;
        entry->finished = true;
    });
    entry->timer->start(delayMs);
}

void DelayedCalls::cancelAll() {
    for (Entry& entry : entries_) {
        // Also marks a call that is cancelling from inside itself; purge keeps that entry while
        // running is set.
        entry.finished = true;
        entry.timer->stop();
    }
    purge();
}

bool DelayedCalls::isPending() const {
    for (const Entry& entry : entries_) {
        if (!entry.finished && entry.timer->isActive())
            return true;
    }
    return false;
}

void DelayedCalls::purge() {
    entries_.remove_if([](const Entry& entry) { return entry.finished && !entry.running; });
}
