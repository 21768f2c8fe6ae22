#pragma once

#include "platform/DesktopNotifications.h"

#include <QObject>

// Notices through org.freedesktop.Notifications on the session bus, under the program's name and icon.
class FreedesktopNotifications final : public QObject, public DesktopNotifications {
public:
    static constexpr auto appName = "Corvellan";
    static constexpr auto iconName = "corvellan";

    explicit FreedesktopNotifications(QObject* parent = nullptr);

    void notify(const DesktopNotice& notice, std::function<void(bool shown)> done) override;
};
