#include "app/MainScreens.h"

#include "app/DictationCoordinator.h"
#include "app/StylesScreen.h"
#include "app/settings/SettingsPages.h"
#include "cloud/AuthService.h"
#include "tasks/views/TasksView.h"
#include "tools/ApiKeyRequiredView.h"
#include "tools/ToolsView.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator, const ShellActions& shell) {
    // Activity, notes, import, history and hub come with their subsystems.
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
    screens.insert(SidebarTab::tasks, [&coordinator](QWidget* parent) -> QWidget* {
        TasksEnvironment environment = TasksEnvironment::shared();
        environment.openProviderSettings = [defaults = &environment.defaults] {
            ApiKeyRequiredView::openProviderSettings(
                *defaults, "openai", [] { SidebarTabs::navigate(SidebarTab::localTranscription); });
        };
        environment.afterGeneration = [] { AuthService::shared().fetchUserProfile(); };
        environment.takePendingTaskText = [&coordinator] {
            const std::optional<QString> text = coordinator.pendingCreateTaskText();
            if (text && !text->isEmpty())
                coordinator.clearPendingCreateTaskText();
            return text;
        };
        auto* view = new TasksView(std::move(environment), parent);
        QObject::connect(&coordinator, &DictationCoordinator::pendingCreateTaskTextChanged, view, [view] {
            if (view->isVisible())
                view->takePendingText();
        });
        return view;
    });
    return screens;
}

} // namespace MainScreens
