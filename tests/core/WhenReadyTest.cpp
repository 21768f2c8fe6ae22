/*
 * Checks two ways of continuing after a QFuture on behalf of an owner object: whenReady hands the
 * value to a callback, and whenReadyThen also returns a future for the callback's result. The
 * tests complete or cancel a promise, let the event loop run and then look. A dead owner or a
 * cancelled source must end in a cancelled future, not in one that never finishes.
 */
#include "core/WhenReady.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The future is initialised from the promise, so promise must stay declared first.
struct Pending {
    QPromise<int> promise;
    QFuture<int> future = promise.future();
    Pending() { promise.start(); }
    void fulfil(int value) {
        promise.addResult(value);
        promise.finish();
    }
};

// Handling one event can post another, so several rounds are run.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(WhenReady, HandsTheResultOnOnlyWhileTheOwnerLives) {
    for (const bool ownerDiesFirst : {false, true}) {
        SCOPED_TRACE(ownerDiesFirst ? "owner dies first" : "owner lives");
        auto owner = std::make_unique<QObject>();
        Pending pending;
        int got = 0;
        whenReady(owner.get(), pending.future, [&got](int value) { got = value; });
        const QFuture<int> then =
            whenReadyThen(owner.get(), pending.future, [](int value) { return value * 2; });
        settle();
        // Both continuations are attached by now and the promise is still open, so the result
        // arrives after the owner has gone.
        if (ownerDiesFirst)
            owner.reset();
        pending.fulfil(21);
        settle();
        EXPECT_EQ(got, ownerDiesFirst ? 0 : 21);
        ASSERT_TRUE(QTest::qWaitFor([&] { return then.isFinished(); }, 1000));
        EXPECT_EQ(then.isCanceled(), ownerDiesFirst);
        if (!ownerDiesFirst) {
            EXPECT_EQ(then.result(), 42);
        }
    }
}

TEST(WhenReady, ACancelledFutureContinuesNowhere) {
    QObject owner;
    for (const bool isVoid : {false, true}) {
        SCOPED_TRACE(isVoid ? "void" : "int");
        bool called = false;
        QFuture<void> then;
        if (isVoid) {
            QPromise<void> promise;
            promise.start();
            then = whenReadyThen(&owner, promise.future(), [&called] { called = true; });
            promise.future().cancel();
            promise.finish();
        } else {
            Pending pending;
            then = whenReadyThen(&owner, pending.future, [&called](int) { called = true; });
            pending.future.cancel();
            pending.promise.finish();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return then.isFinished(); }, 1000));
        EXPECT_TRUE(then.isCanceled());
        EXPECT_FALSE(called);
    }
}

TEST(WhenReady, AResultFromAnotherThreadArrivesOnTheOwnersThread) {
    QObject owner;
    auto pending = std::make_shared<Pending>();
    const QFuture<Qt::HANDLE> then =
        whenReadyThen(&owner, pending->future, [](int) { return QThread::currentThreadId(); });
    std::unique_ptr<QThread> worker(QThread::create([pending] { pending->fulfil(1); }));
    worker->start();
    // The result is set once the worker has ended, but this thread has not run its event loop
    // since. A continuation bound to this thread can only run inside the wait below.
    worker->wait();
    ASSERT_TRUE(QTest::qWaitFor([&] { return then.isFinished(); }, 1000));
    EXPECT_EQ(then.result(), QThread::currentThreadId());
}

} // namespace
