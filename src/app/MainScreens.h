#pragma once

#include "app/SidebarTab.h"

#include <QMap>

#include <functional>

class AppServices;
class ModesViewModel;
class QWidget;
struct ToolsEnvironment;

// The screens behind the sidebar's tabs. Each subsystem adds its screen here when it is built; a tab
// without a screen is shown disabled.
using ScreenFactory = std::function<QWidget*(QWidget* parent)>;
using ScreenFactories = QMap<SidebarTab, ScreenFactory>;

namespace MainScreens {

// What the application shell made for the screens, and what they may ask of it.
struct ShellActions {
    ModesViewModel& modes; // the user's modes, which the shell makes at launch
    std::function<void()> applyDockIconVisibility = {};
};

// The screens that exist, on the program's services. The services and the shell's parts outlive every
// screen made.
ScreenFactories factories(const AppServices& services, const ShellActions& shell);

// The tool screens over the services, without the shell's navigation and styles screen.
ToolsEnvironment toolsEnvironment(const AppServices& services);

} // namespace MainScreens
