#pragma once

#include <QDeadlineTimer>
#include <QFuture>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The waits of one voice-command job for the replies it needs. Each ends as soon as its reply is in, when
// the job's deadline (the dictation's watchdog) passes, or when the job is abandoned; a reply still
// outstanding then is cancelled, which aborts its request, so the next dictation's job starts at once.
class ReplyWaits {
public:
    explicit ReplyWaits(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // From any thread: the waits running or to come end at once, and the requests bound to the job are
    // cancelled.
    void abandon();
    bool isAbandoned() const;
    QDeadlineTimer deadline() const { return deadline_; }

    // The reply, or nothing when the future was cancelled or no reply came within budgetMs (<0: only the
    // deadline counts).
    template <typename T> std::optional<T> waitFor(QFuture<T> future, int budgetMs = -1) {
        auto state = state_;
        future.then(QtFuture::Launch::Sync, [state](const QFuture<T>&) { state->wake(); })
            .onCanceled([state] { state->wake(); });
        if (!waitUntil([&future] { return future.isFinished(); }, budgetMs)) {
            future.cancel();
            return std::nullopt;
        }
        if (future.isCanceled() || future.resultCount() == 0)
            return std::nullopt;
        return future.result();
    }

    // A request the job leaves running when it ends (the naming of a new note): cancelled, which aborts
    // it, when the job is abandoned; at once when it is already.
    template <typename T> void bind(QFuture<T> future) {
        bindCancel([future]() mutable { future.cancel(); });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool abandoned = false;
        std::vector<std::function<void()>> cancels; // of the bound requests, by mutex
        void wake();
    };

    void bindCancel(std::function<void()> cancel);

    // Whether done() held before the wait ended.
    bool waitUntil(const std::function<bool()>& done, int budgetMs);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    QDeadlineTimer deadline_;
};
