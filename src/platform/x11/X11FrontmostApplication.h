#pragma once

#include "platform/FrontmostApplication.h"

// The focused application from the window manager's _NET_ACTIVE_WINDOW, or from the X input focus when
// no window manager announces one; its names from WM_CLASS, its process from _NET_WM_PID and /proc.
class X11FrontmostApplication final : public FrontmostApplication {
public:
    std::optional<ApplicationInfo> current() const override;
};
