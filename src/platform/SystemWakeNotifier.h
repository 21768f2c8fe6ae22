#pragma once

#include <QObject>

// Tells when the machine has woken from sleep (logind's PrepareForSleep on the system bus). Without a
// system bus or logind it simply never fires.
class SystemWakeNotifier : public QObject {
    Q_OBJECT
public:
    explicit SystemWakeNotifier(QObject* parent = nullptr);

Q_SIGNALS:
    void didWake();

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep);
};
