#pragma once

#include "platform/DesktopNotifications.h"

#include <QObject>
#include <QString>

#include <functional>

class NotificationCenter;
class OldLoggingService;

// Shows every "ShowNotification" on the desktop: through the notification service when one answers, else
// as the tray icon's message. Each one also leaves a line in the log and on standard error, so a failure
// the user missed can still be found.
class NotificationBridge : public QObject {
    Q_OBJECT
public:
    // Shows the notice another way; false when it cannot either (no tray).
    using Fallback = std::function<bool(const DesktopNotice&)>;

    NotificationBridge(NotificationCenter& center, DesktopNotifications& service, OldLoggingService& log,
                       QObject* parent = nullptr);
    ~NotificationBridge() override;

    void setFallback(Fallback fallback) { fallback_ = std::move(fallback); }

    // The same as a post of "ShowNotification" with these values.
    void show(const QString& title, const QString& message, const QString& type = {});

    // "error" is critical, "info" and "success" are low, anything else (also none) is normal.
    static DesktopNotice::Urgency urgencyFor(const QString& type);

private:
    NotificationCenter& center_;
    DesktopNotifications& service_;
    OldLoggingService& log_;
    Fallback fallback_;
};
