#include "app/MainScreens.h"

#include "app/StylesScreen.h"
#include "app/settings/SettingsPages.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator, const ShellActions& shell) {
    Q_UNUSED(coordinator);
    // Activity, notes, tasks, import, history and hub come with their subsystems. The tools tab shows the
    // Styles screen until the tools screen hosts it.
    ScreenFactories screens;
    screens.insert(SidebarTab::localTranscription, [shell](QWidget* parent) -> QWidget* {
        return SettingsPages::makeSettingsView(SettingsPages::Shell{shell.applyDockIconVisibility}, parent);
    });
    screens.insert(SidebarTab::tools, [](QWidget* parent) -> QWidget* { return StylesScreen::make(parent); });
    return screens;
}

} // namespace MainScreens
