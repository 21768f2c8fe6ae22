#pragma once

#include "app/settings/SettingsView.h"

#include <functional>

class AppServices;

// The pages of the settings window. A page joins the window by adding its factory in factories(); a row
// whose page has no factory stays disabled, and a pending request for it is dropped.
namespace SettingsPages {

// What the pages need of the application shell.
struct Shell {
    std::function<void()> applyDockIconVisibility;
};

// The pages on the program's services, which outlive every page made.
SettingsPageFactories factories(const AppServices& services, const Shell& shell);

// The screen of the main window's Settings tab.
SettingsView* makeSettingsView(const AppServices& services, const Shell& shell, QWidget* parent);

} // namespace SettingsPages
