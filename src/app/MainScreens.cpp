#include "app/MainScreens.h"

#include "app/StylesScreen.h"
#include "app/settings/SettingsPages.h"
#include "tools/ToolsView.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator, const ShellActions& shell) {
    Q_UNUSED(coordinator);
    // Activity, notes, tasks, import, history and hub come with their subsystems.
    ScreenFactories screens;
    screens.insert(SidebarTab::localTranscription, [shell](QWidget* parent) -> QWidget* {
        return SettingsPages::makeSettingsView(SettingsPages::Shell{shell.applyDockIconVisibility}, parent);
    });
    screens.insert(SidebarTab::tools, [](QWidget* parent) -> QWidget* {
        ToolsEnvironment tools =
            ToolsEnvironment::shared([] { SidebarTabs::navigate(SidebarTab::localTranscription); });
        tools.makeStyles = &StylesScreen::make;
        return new ToolsView(std::move(tools), parent);
    });
    return screens;
}

} // namespace MainScreens
