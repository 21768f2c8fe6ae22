/*
 * Delivers named notifications to the handlers registered for them. A post on the main thread runs
 * its handlers before it returns; one from another thread is queued through context_ and delivered
 * later. The mutex guards the observer table but is released before a handler is called, so a
 * handler may itself post, add or remove observers.
 */
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

NotificationCenter& NotificationCenter::shared() {
    return SharedInstance<NotificationCenter>::get("NotificationCenter");
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QString& name, QObject* receiver,
                                                               Handler handler, QObject* sender) {
    Q_ASSERT(receiver);
    QMutexLocker lock(&mutex_);
    const ObserverId id = nextId_++;
    // Whether a sender was asked for is stored apart from the pointer, because a QPointer turns
    // null when its object dies. Such an observer then matches nothing, instead of suddenly
    // matching posts from every sender.
    observers_.insert(id, Observer{name, receiver, sender, sender != nullptr, std::move(handler)});
    // The watch captures the id, not the receiver's address, so it ends just this registration;
    // removing an id that is already gone does nothing.
    QObject::connect(receiver, &QObject::destroyed, &context_, [this, id] { removeObserver(id); });
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    QMutexLocker lock(&mutex_);
    observers_.remove(id);
}

void NotificationCenter::removeObservers(QObject* receiver) {
    QMutexLocker lock(&mutex_);
    observers_.removeIf([receiver](const auto& it) { return it.value().receiver == receiver; });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo) {
    Notification notification{name, object, userInfo};
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The sender may be gone by the time the main thread runs; only its identity is compared there.
        QMetaObject::invokeMethod(
            &context_, [this, notification] { deliver(notification); }, Qt::QueuedConnection);
        return;
    }
    deliver(notification);
}

void NotificationCenter::deliver(const Notification& notification) {
    // Copy the matching handlers first so an observer may add or remove observers while being called.
    QList<std::pair<ObserverId, Handler>> due;
    {
        QMutexLocker lock(&mutex_);
        for (auto it = observers_.cbegin(); it != observers_.cend(); ++it) {
            const Observer& o = it.value();
            if (!o.receiver)
                continue;
            if (!o.name.isEmpty() && o.name != notification.name)
                continue;
            if (o.hasSender && (o.sender.isNull() || o.sender.data() != notification.object))
                continue;
            due.append({it.key(), o.handler});
        }
    }
    // A QHash has no useful order. Ids grow with each registration, so sorting by them calls the
    // observers in the order they were added.
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, handler] : due) {
        {
            // An observer removed by an earlier handler of this same post is not called.
            QMutexLocker lock(&mutex_);
            auto it = observers_.constFind(id);
            if (it == observers_.cend() || !it.value().receiver)
                continue;
        }
        // The mutex is not recursive: called under the lock, a handler that added or removed an
        // observer would deadlock.
        handler(notification);
    }
}
