/*
 * Turns logind's PrepareForSleep signal on the system bus into didWake(); without a bus connection
 * the object exists but stays silent.
 */
#include "platform/SystemWakeNotifier.h"

#include <QDBusConnection>

SystemWakeNotifier::SystemWakeNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));
}

void SystemWakeNotifier::prepareForSleep(bool goingToSleep) {
    // logind sends true before the suspend and false after the resume.
    if (!goingToSleep)
        Q_EMIT didWake();
}
