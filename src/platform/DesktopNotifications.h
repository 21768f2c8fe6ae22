#pragma once

#include <QString>

#include <functional>

// One notice for the desktop's notification service.
struct DesktopNotice {
    enum class Urgency { low = 0, normal = 1, critical = 2 };

    QString title;
    QString body;
    Urgency urgency = Urgency::normal;

    bool operator==(const DesktopNotice&) const = default;
};

// The desktop's notification service (the notification daemon on the session bus).
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    // Hands the notice to the service; done(shown) follows on the calling thread's event loop, with false
    // when no service took it.
    virtual void notify(const DesktopNotice& notice, std::function<void(bool shown)> done) = 0;
};
