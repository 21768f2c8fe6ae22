/*
 * Appends each notification the shared centre delivers to one list, through an observer added on
 * construction, and builds the answer to a query by name from that list afresh at each call.
 */
#include "support/NotificationRecorder.h"

NotificationRecorder::NotificationRecorder() {
    NotificationCenter::shared().addObserver(QString(), this,
                                             [this](const Notification& n) { received_.append(n); });
}

QList<Notification> NotificationRecorder::named(const QString& name) const {
    QList<Notification> matching;
    for (const Notification& n : received_) {
        if (n.name == name)
            matching.append(n);
    }
    return matching;
}

QStringList NotificationRecorder::names() const {
    QStringList list;
    for (const Notification& n : received_)
        list.append(n.name);
    return list;
}
