#include "app/MainScreens.h"

#include "app/settings/SettingsPages.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator, const ShellActions& shell) {
    Q_UNUSED(coordinator);
    // Activity, notes, tasks, tools, import, history and hub come with their subsystems.
    ScreenFactories screens;
    screens.insert(SidebarTab::localTranscription, [shell](QWidget* parent) -> QWidget* {
        return SettingsPages::makeSettingsView(SettingsPages::Shell{shell.applyDockIconVisibility}, parent);
    });
    return screens;
}

} // namespace MainScreens
