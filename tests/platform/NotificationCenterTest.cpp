/*
 * Checks who receives a posted notification, on which thread, and what happens once an observer is
 * gone. Observers are registered for a receiver object, with a name and optionally a sender to
 * filter by. A post from the receiver's own thread has run its handlers by the time it returns, so
 * those tests check their counters at once. A post from another thread arrives through the event
 * loop, which the test has to run first.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives up after 200 rounds without telling the caller, so the condition has to be checked again
// afterwards.
void processEventsUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

} // namespace

TEST(NotificationCenter, DeliversNameObjectAndUserInfoToMatchingObserversOnly) {
    NotificationCenter center;
    QObject receiver;
    QObject sender;
    QObject otherSender;
    QList<Notification> byName;
    QList<Notification> bySender;
    QList<QString> everything;
    center.addObserver("TranscriptionReceived", &receiver, [&](const Notification& n) { byName.append(n); });
    // The sender given last narrows this observer to the first post, while the one above it also
    // gets the post from otherSender.
    center.addObserver(
        "TranscriptionReceived", &receiver, [&](const Notification& n) { bySender.append(n); }, &sender);
    center.addObserver("", &receiver, [&](const Notification& n) { everything.append(n.name); });

    center.post("TranscriptionReceived", &sender, {{"text", "hello"}, {"isLocal", true}});
    center.post("TranscriptionReceived", &otherSender, {});
    center.post("NavigateToTab", nullptr, {{"tab", 2}});

    ASSERT_EQ(byName.size(), 2);
    EXPECT_EQ(byName[0].object, &sender);
    EXPECT_EQ(byName[0].userInfo.value("text").toString(), "hello");
    EXPECT_TRUE(byName[0].userInfo.value("isLocal").toBool());
    ASSERT_EQ(bySender.size(), 1);
    EXPECT_EQ(bySender[0].object, &sender);
    // Entries stand in the order of the posts, so this checks order as well as reach.
    EXPECT_EQ(everything,
              (QList<QString>{"TranscriptionReceived", "TranscriptionReceived", "NavigateToTab"}));
}

TEST(NotificationCenter, PostFromAnotherThreadIsDeliveredOnTheMainThread) {
    NotificationCenter center;
    QObject receiver;
    QThread* deliveredOn = nullptr;
    QVariantMap info;
    center.addObserver("ShowNotification", &receiver, [&](const Notification& n) {
        deliveredOn = QThread::currentThread();
        info = n.userInfo;
    });

    // waitForFinished blocks this thread without running its event loop. The post is therefore
    // over but still undelivered at the next check, and a handler run on the worker would already
    // have set deliveredOn.
    QtConcurrent::run([&center] {
        center.post("ShowNotification", nullptr, {{"title", "Processing Timeout"}});
    }).waitForFinished();
    EXPECT_EQ(deliveredOn, nullptr) << "a cross-thread post must not run the observer on the posting thread";

    processEventsUntil([&] { return deliveredOn != nullptr; });
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(info.value("title").toString(), "Processing Timeout");
}

TEST(NotificationCenter, DestroyedOrRemovedObserverIsNotCalled) {
    NotificationCenter center;
    int destroyedCalls = 0;
    int removedCalls = 0;
    int keptCalls = 0;
    QObject kept;
    {
        auto receiver = std::make_unique<QObject>();
        // The receiver dies at the end of this block without being unregistered, so its
        // destruction alone has to end the observation.
        center.addObserver("X", receiver.get(), [&](const Notification&) { ++destroyedCalls; });
    }
    const auto id = center.addObserver("X", &kept, [&](const Notification&) { ++removedCalls; });
    center.addObserver("X", &kept, [&](const Notification&) { ++keptCalls; });
    // An id stands for one registration: the other handler stays, although it has the same name
    // and receiver.
    center.removeObserver(id);

    center.post("X");
    EXPECT_EQ(destroyedCalls, 0);
    EXPECT_EQ(removedCalls, 0);
    EXPECT_EQ(keptCalls, 1);

    // Removal by receiver needs no id, and the count staying at 1 shows the remaining handler is
    // gone.
    center.removeObservers(&kept);
    center.post("X");
    EXPECT_EQ(keptCalls, 1);
}

TEST(NotificationCenter, ObserverDestroyedByAnEarlierHandlerOfTheSamePostIsSkipped) {
    NotificationCenter center;
    QObject first;
    auto second = std::make_unique<QObject>();
    int secondCalls = 0;
    // Relies on handlers running in the order they were added. This one destroys the second
    // receiver while the post is still under way, so a list of receivers gathered beforehand has
    // to be checked again before each call.
    center.addObserver("X", &first, [&](const Notification&) { second.reset(); });
    center.addObserver("X", second.get(), [&](const Notification&) { ++secondCalls; });
    center.post("X");
    EXPECT_EQ(secondCalls, 0);
}
