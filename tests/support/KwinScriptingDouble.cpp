/*
 * Answers on the bus under KWin's name and sends the window reports a script would. serve() makes
 * it reachable, and quit() withdraws it while the object lives on.
 */
#include "support/KwinScriptingDouble.h"

#include "platform/portal/KwinFrontmostApplication.h"

#include <QDBusMessage>

KwinScriptingDouble::~KwinScriptingDouble() {
    quit();
    // A QThread must not be destroyed while running, so its event loop is ended and waited for.
    thread_.quit();
    thread_.wait();
}

bool KwinScriptingDouble::serve() {
    // Done before registering, so that the slots run on thread_ and a caller blocking the test's
    // thread still gets its answer.
    moveToThread(&thread_);
    thread_.start();
    // The object comes before the name: whoever sees the name appear can call it at once.
    return bus_.registerObject(QStringLiteral("/Scripting"), this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService(QStringLiteral("org.kde.KWin"));
}

void KwinScriptingDouble::quit() {
    bus_.unregisterService(QStringLiteral("org.kde.KWin"));
    bus_.unregisterObject(QStringLiteral("/Scripting"));
}

void KwinScriptingDouble::report(const QString& program, const QString& resourceClass) {
    QDBusMessage call = QDBusMessage::createMethodCall(program, KwinFrontmostApplication::objectPath,
                                                       QStringLiteral("corvellan.ActiveWindow"),
                                                       QStringLiteral("activeWindowChanged"));
    call.setArguments(
        {QString(), resourceClass, resourceClass, QStringLiteral("a window"), QStringLiteral("0")});
    bus_.send(call);
}
