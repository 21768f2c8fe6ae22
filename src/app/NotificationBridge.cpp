/*
 * Turns posts of one notification name into desktop notices and leaves a trace of each. The
 * constructor registers an observer that unpacks a post into show, which can also be called
 * directly. show writes the trace first, then hands the notice to the service, whose answer
 * decides whether the fallback is tried.
 */
#include "app/NotificationBridge.h"

#include "core/Notifications.h"
#include "core/OldLoggingService.h"
#include "platform/NotificationCenter.h"

#include <QPointer>

#include <cstdio>

NotificationBridge::NotificationBridge(NotificationCenter& center, DesktopNotifications& service,
                                       OldLoggingService& log, QObject* parent)
    : QObject(parent), center_(center), service_(service), log_(log) {
    center_.addObserver(Notifications::showNotification, this, [this](const Notification& n) {
        show(n.userInfo.value(NotificationKeys::title).toString(),
             n.userInfo.value(NotificationKeys::message).toString(),
             n.userInfo.value(NotificationKeys::type).toString());
    });
}

NotificationBridge::~NotificationBridge() {
    // The observer's closure captures this, so it must not be called once the bridge is gone.
    center_.removeObservers(this);
}

DesktopNotice::Urgency NotificationBridge::urgencyFor(const QString& type) {
    if (type == QLatin1String("error"))
        return DesktopNotice::Urgency::critical;
    if (type == QLatin1String("info") || type == QLatin1String("success"))
        return DesktopNotice::Urgency::low;
    return DesktopNotice::Urgency::normal;
}

void NotificationBridge::show(const QString& title, const QString& message, const QString& type) {
    // All three values are filled in by one arg call, so a "%1" inside a title stays as it is.
    // Title "Saved", message "Done" and no type give "Saved (notice): Done".
    const QString line =
        QStringLiteral("%1 (%2): %3").arg(title, type.isEmpty() ? QStringLiteral("notice") : type, message);
    log_.log(line, QStringLiteral("APP"), QString(Notifications::showNotification));
    std::fprintf(stderr, "[Notification] %s\n", qPrintable(line));
    std::fflush(stderr);

    const DesktopNotice notice{title, message, urgencyFor(type)};
    // The answer may arrive after the bridge is destroyed; the guarded pointer is then null and
    // the callback returns. The notice is copied into the callback for the same reason.
    QPointer self(this);
    service_.notify(notice, [self, notice](bool shown) {
        if (shown || !self)
            return;
        // Reached with no fallback set, or with one that answered false.
        if (!self->fallback_ || !self->fallback_(notice))
            std::fprintf(stderr, "[Notification] no notification service and no tray: shown only here\n");
    });
}
