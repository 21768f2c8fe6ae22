#pragma once

#include "platform/FrontmostApplication.h"
#include "platform/wlroots/CompositorIpc.h"

#include <QJsonObject>

class QLocalSocket;

// The focused window on a Wayland desktop: asked of sway (its IPC socket) or Hyprland (its request
// socket), else of the accessibility bus (the application with the active window). Activation comes from
// the window manager's focus events, never from polling; a desktop without them never reports one.
class WaylandFrontmostApplication final : public FrontmostApplication {
public:
    WaylandFrontmostApplication();
    ~WaylandFrontmostApplication() override;

    std::optional<ApplicationInfo> current() const override;
    void observeActivation(std::function<void()> changed) override;

    // A window as sway describes it: app_id for Wayland clients, window_properties for XWayland ones.
    static ApplicationInfo fromSwayNode(const QJsonObject& node);
    // Hyprland's activewindow in JSON.
    static std::optional<ApplicationInfo> fromHyprlandWindow(const QJsonObject& window);

private:
    QLocalSocket* events_ = nullptr;
    std::optional<CompositorIpc::FocusEvents> focusEvents_;
    std::function<void()> changed_;
};
