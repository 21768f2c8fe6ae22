#pragma once

#include "platform/FrontmostApplication.h"

#include <QAbstractNativeEventFilter>

// The focused application from the window manager's _NET_ACTIVE_WINDOW, or from the X input focus when
// no window manager announces one; its names from WM_CLASS, _GTK_APPLICATION_ID and
// _KDE_NET_WM_DESKTOP_FILE, its process from _NET_WM_PID and /proc. Activation is the root window's
// _NET_ACTIVE_WINDOW changing.
class X11FrontmostApplication final : public FrontmostApplication, private QAbstractNativeEventFilter {
public:
    ~X11FrontmostApplication() override;

    std::optional<ApplicationInfo> current() const override;
    void observeActivation(std::function<void()> changed) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    std::function<void()> changed_;
    bool filtering_ = false;
};
