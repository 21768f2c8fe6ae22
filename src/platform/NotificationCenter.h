#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

// A notification travelling between subsystems: a name, an optional sender and a small dictionary.
struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// The process-wide bus for named notifications. Observers are always called on the main thread: a post
// from another thread is queued there. An observer's registration ends with its receiver's lifetime.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using ObserverId = quint64;

    static NotificationCenter& shared();

    // Calls handler for every post of name (an empty name observes every notification). When sender is
    // given, only posts whose object is that sender are delivered.
    ObserverId addObserver(const QString& name, QObject* receiver, Handler handler,
                           QObject* sender = nullptr);
    void removeObserver(ObserverId id);
    void removeObservers(QObject* receiver);

    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Observer {
        QString name;
        QPointer<QObject> receiver;
        QPointer<QObject> sender;
        bool hasSender = false;
        Handler handler;
    };

    void deliver(const Notification& notification);

    QMutex mutex_;
    QHash<ObserverId, Observer> observers_;
    ObserverId nextId_ = 1;
    // Deliveries queued from other threads and the watches on receivers end with the center: it may go
    // before a worker's post arrives or before a receiver it watched.
    QObject context_;
};
