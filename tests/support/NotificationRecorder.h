#pragma once

#include "platform/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QStringList>

// Records every notification posted on the shared centre while it lives.
class NotificationRecorder : public QObject {
public:
    NotificationRecorder();

    const QList<Notification>& all() const { return received_; }
    QList<Notification> named(const QString& name) const;
    QStringList names() const; // in order of arrival
    int count(const QString& name) const { return int(named(name).size()); }
    void clear() { received_.clear(); }

private:
    QList<Notification> received_;
};
