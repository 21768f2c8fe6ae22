#include "app/MainScreens.h"

#include "app/StylesScreen.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator) {
    Q_UNUSED(coordinator);
    // Activity, notes, tasks, import, history, settings and hub come with their subsystems. The tools tab
    // shows the Styles screen until the tools screen hosts it.
    return {
        {SidebarTab::tools, [](QWidget* parent) { return StylesScreen::make(parent); }},
    };
}

} // namespace MainScreens
