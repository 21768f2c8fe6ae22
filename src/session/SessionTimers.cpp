#include "session/SessionTimers.h"

#include "platform/Clock.h"

SessionTimers::SessionTimers(Clock& clock) : clock_(clock) {}

SessionTimers::~SessionTimers() = default;

void SessionTimers::after(int delayMs, std::function<void()> work) {
    // Calls that ran to their end go now; one still running (it scheduled this call) stays.
    calls_.remove_if([](const Call& call) { return call.finished; });
    Call& call = calls_.emplace_back();
    call.timer = clock_.makeTimer([&call, work = std::move(work)] {
        work();
        call.finished = true;
    });
    call.timer->start(delayMs);
}

void SessionTimers::cancelAll() {
    for (Call& call : calls_)
        call.timer->stop();
}
