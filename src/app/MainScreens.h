#pragma once

#include "app/SidebarTab.h"

#include <QMap>

#include <functional>

class DictationCoordinator;
class QWidget;

// The screens behind the sidebar's tabs. Each subsystem adds its screen here when it is built; a tab
// without a screen is shown disabled.
using ScreenFactory = std::function<QWidget*(QWidget* parent)>;
using ScreenFactories = QMap<SidebarTab, ScreenFactory>;

namespace MainScreens {

// What the screens may ask of the application shell.
struct ShellActions {
    std::function<void()> applyDockIconVisibility;
};

// The screens that exist, given the coordinator the notes and tasks screens observe.
ScreenFactories factories(DictationCoordinator& coordinator, const ShellActions& shell = {});

} // namespace MainScreens
