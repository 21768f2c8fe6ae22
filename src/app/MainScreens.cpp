#include "app/MainScreens.h"

#include "app/StylesScreen.h"
#include "app/settings/SettingsPages.h"
#include "cloud/AuthService.h"
#include "history/ActivityManager.h"
#include "history/LocalTranscriptionManager.h"
#include "history/views/ActivityView.h"
#include "history/views/TranscriptionHistoryView.h"
#include "notes/NotesManager.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/SharedInstance.h"
#include "tasks/TasksManager.h"
#include "tools/ToolsView.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator, const ShellActions& shell) {
    Q_UNUSED(coordinator);
    // Notes, tasks, import and hub come with their subsystems.
    ScreenFactories screens;
    screens.insert(SidebarTab::history, [](QWidget* parent) -> QWidget* {
        return new TranscriptionHistoryView(
            LocalTranscriptionManager::shared(), Clock::system(),
            CardServices{Pasteboard::shared(), FilePanels::desktop(), &RecordingPlaybacks::make}, parent);
    });
    screens.insert(SidebarTab::activity, [](QWidget* parent) -> QWidget* {
        NotesManager& notes = NotesManager::shared();
        TasksManager& tasks = TasksManager::shared();
        return new ActivityView(
            ActivityEnvironment{
                .activity = ActivityManager::shared(),
                .notifications = NotificationCenter::shared(),
                .panels = FilePanels::desktop(),
                .clock = Clock::system(),
                .exportNotes = [&notes] { return notes.exportJSON(); },
                .importNotes = [&notes](const QByteArray& bytes) { return notes.importJSON(bytes); },
                .exportTasks = [&tasks] { return tasks.exportSimpleTasks(); },
                .importTasks = [&tasks](const QByteArray& bytes) { return tasks.importSimpleTasks(bytes); },
                .openNotes = [] { SidebarTabs::navigate(SidebarTab::notesV4); },
                .openTasks = [] { SidebarTabs::navigate(SidebarTab::tasks); },
                .refreshProfile =
                    [] {
                        if (AuthService* auth = SharedInstance<AuthService>::find())
                            auth->refreshProfile();
                    }},
            parent);
    });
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
