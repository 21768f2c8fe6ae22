/*
 * Checks the blocking wait for a model's reply, which ends with the text or, on a deadline, a
 * spent budget, an abandoned job or a cancelled request, with no value. Since waitFor holds up its
 * thread, replies and abandonment come from another one. A wait that gives up must also cancel the
 * future, so that the request does not run on.
 */
#include "commands/ReplyWaits.h"

#include <QPromise>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

// A reply the test gives (or never gives) from another thread.
struct Reply {
    QPromise<QString> promise;
    // The promise is started at once, so its future counts as running until answer() or the
    // destructor ends it.
    Reply() { promise.start(); }
    QFuture<QString> future() { return promise.future(); }
    void answer(const QString& text) {
        promise.addResult(text);
        promise.finish();
    }
};

} // namespace

TEST(ReplyWaits, AReplyEndsTheWaitWithItsText) {
    ReplyWaits waits;
    Reply reply;
    std::thread answering([&] {
        std::this_thread::sleep_for(20ms);
        reply.answer("the answer");
    });
    EXPECT_EQ(waits.waitFor(reply.future()), std::optional<QString>("the answer"));
    // The thread refers to the local reply and must be joined before either is destroyed.
    answering.join();
    // One that is in already needs no waiting at all.
    EXPECT_EQ(waits.waitFor(QtFuture::makeReadyFuture(QString("ready"))), std::optional<QString>("ready"));
}

TEST(ReplyWaits, TheDeadlineAndTheBudgetEndTheWaitAndCancelTheRequest) {
    struct Case {
        const char* name;
        int deadlineMs;
        int budgetMs;
    };
    // The earlier limit wins: 60000 ms with a budget of 30 ends after about 30 ms, and so does the
    // reverse. A budget of -1 sets no limit, and a deadline of 0 has passed before the wait
    // begins.
    for (const Case& c : {Case{"deadline", 30, -1}, Case{"budget within the deadline", 60000, 30},
                          Case{"deadline before the budget", 30, 60000}, Case{"deadline passed", 0, -1}}) {
        SCOPED_TRACE(c.name);
        ReplyWaits waits{QDeadlineTimer(c.deadlineMs)};
        Reply never;
        EXPECT_EQ(waits.waitFor(never.future(), c.budgetMs), std::nullopt);
        EXPECT_TRUE(never.future().isCanceled()) << "the request is aborted";
    }
}

TEST(ReplyWaits, AnAbandonedJobStopsWaitingAtOnceAndWaitsNoMore) {
    ReplyWaits waits;
    Reply never;
    QFuture<std::optional<QString>> waiting =
        QtConcurrent::run([&] { return waits.waitFor(never.future()); });
    // Gives the other thread time to enter the wait, so that abandon() has to wake it.
    std::this_thread::sleep_for(20ms);
    waits.abandon();
    waiting.waitForFinished();
    EXPECT_EQ(waiting.result(), std::nullopt);
    EXPECT_TRUE(never.future().isCanceled());

    // Abandonment lasts: a new wait on the same object returns without a value, although no
    // deadline was set.
    Reply later;
    EXPECT_TRUE(waits.isAbandoned());
    EXPECT_EQ(waits.waitFor(later.future()), std::nullopt);
}

TEST(ReplyWaits, ARequestThatEndsWithoutAnswerIsNoReply) {
    ReplyWaits waits;
    std::optional<QFuture<QString>> future;
    {
        Reply dropped;
        future = dropped.future();
    } // a promise destroyed unfinished cancels its future
    EXPECT_EQ(waits.waitFor(*future), std::nullopt);
}
