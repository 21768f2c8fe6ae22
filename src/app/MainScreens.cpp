#include "app/MainScreens.h"

#include "tools/ToolsView.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator) {
    Q_UNUSED(coordinator);
    // Activity, notes, tasks, import, history, settings and hub come with their subsystems.
    ScreenFactories screens;
    screens.insert(SidebarTab::tools, [](QWidget* parent) -> QWidget* {
        return new ToolsView(
            ToolsEnvironment::shared([] { SidebarTabs::navigate(SidebarTab::localTranscription); }), parent);
    });
    return screens;
}

} // namespace MainScreens
