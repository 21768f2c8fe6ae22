#include "app/MainScreens.h"

#include "app/DictationCoordinator.h"
#include "app/StylesScreen.h"
#include "app/TextRewrite.h"
#include "app/help/HelpView.h"
#include "app/settings/SettingsPages.h"
#include "capture/KeyboardShortcutService.h"
#include "cloud/AuthService.h"
#include "cloud/OpenAIService.h"
#include "filetranscription/DiarizationService.h"
#include "filetranscription/FFmpegService.h"
#include "filetranscription/SharedServices.h"
#include "filetranscription/views/TranscribeFileView.h"
#include "history/ActivityManager.h"
#include "history/LocalTranscriptionManager.h"
#include "history/views/ActivityView.h"
#include "history/views/TranscriptionHistoryView.h"
#include "models/UnifiedModelManager.h"
#include "notes/NotesManager.h"
#include "notes/NotesViewModel.h"
#include "notes/views/NotesView.h"
#include "platform/Clock.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/KeychainManager.h"
#include "settings/SettingsTab.h"
#include "storage/FilesManager.h"
#include "tags/TagsManager.h"
#include "tasks/TasksAPI.h"
#include "tasks/TasksManager.h"
#include "tasks/views/TasksView.h"
#include "tools/ApiKeyRequiredView.h"
#include "tools/ProjectIndex.h"
#include "tools/ToolSettingsManager.h"
#include "tools/ToolSettingsStore.h"
#include "tools/ToolsView.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WhisperService.h"

namespace MainScreens {

ScreenFactories factories(DictationCoordinator& coordinator, const ShellActions& shell) {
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
        ToolsEnvironment tools{
            .defaults = UserDefaults::shared(),
            .keychain = KeychainManager::shared(),
            .store = ToolSettingsStore::shared(),
            .files = FilesManager::shared(),
            .indexer = ProjectIndexer::shared(),
            .pasteboard = Pasteboard::shared(),
            .dictionary = WordLists::dictionary(),
            .snippets = WordLists::snippets(),
            .openSettingsTab = [] { SidebarTabs::navigate(SidebarTab::localTranscription); },
        };
        tools.makeStyles = &StylesScreen::make;
        return new ToolsView(std::move(tools), parent);
    });
    screens.insert(SidebarTab::notesV4, [](QWidget* parent) -> QWidget* {
        NotesEnvironment notes{
            .tags = TagsManager::shared(),
            .pasteboard = Pasteboard::shared(),
            .clock = Clock::system(),
            .defaults = UserDefaults::shared(),
            .rewrite = [rewrite = textRewrite(SharedInstance<TasksAPI>::get("TasksAPI"))](
                           const QString& text,
                           const QString& instruction) { return rewrite(text, instruction, std::nullopt); },
            .openProviderSettings =
                [] {
                    ApiKeyRequiredView::openProviderSettings(
                        UserDefaults::shared(), QStringLiteral("openai"),
                        [] { SidebarTabs::navigate(SidebarTab::localTranscription); });
                },
        };
        auto* model = new NotesViewModel(NotesManager::shared(), notes.tags, notes.defaults, notes.clock);
        return new NotesView(std::move(notes), model, parent);
    });
    screens.insert(SidebarTab::transcribe, [](QWidget* parent) -> QWidget* {
        TranscribeFileView::Environment environment{
            FileTranscription::programServices({.ffmpeg = FFmpegService::shared(),
                                                .diarization = DiarizationService::shared(),
                                                .keychain = KeychainManager::shared(),
                                                .defaults = UserDefaults::shared(),
                                                .models = UnifiedModelManager::shared(),
                                                .whisper = WhisperService::shared(),
                                                .qwen3 = Qwen3ASRService::shared(),
                                                .coordinator = LocalTranscriptionCoordinator::shared(),
                                                .chat = SharedInstance<OpenAIService>::get("OpenAIService"),
                                                .notes = NotesManager::shared(),
                                                .pasteboard = Pasteboard::shared()}),
            {}};
        environment.services.openHistory = [] { SidebarTabs::navigate(SidebarTab::history); };
        environment.services.openModelsPage = [] {
            UserDefaults::shared().setValue(QString::fromLatin1(SettingsTabs::pendingKey),
                                            toRawValue(SettingsTab::models));
            SidebarTabs::navigate(SidebarTab::localTranscription);
        };
        environment.showApiKeyRequired = [](QWidget* screen) {
            auto* sheet = new ApiKeyRequiredView(
                QStringLiteral("OpenAI, OpenRouter, or Custom"), QStringLiteral("openai"),
                UserDefaults::shared(), [] { SidebarTabs::navigate(SidebarTab::localTranscription); },
                screen);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        };
        auto* view = new TranscribeFileView(std::move(environment), Clock::system(), parent);
        QObject::connect(&UnifiedModelManager::shared(), &UnifiedModelManager::selectedModelChanged, view,
                         &TranscribeFileView::selectedModelChanged);
        return view;
    });
    screens.insert(SidebarTab::tasks, [&coordinator](QWidget* parent) -> QWidget* {
        TasksEnvironment environment{.tasks = TasksManager::shared(),
                                     .generator = SharedInstance<TasksAPI>::find(),
                                     .tags = TagsManager::shared(),
                                     .defaults = UserDefaults::shared(),
                                     .pasteboard = Pasteboard::shared(),
                                     .clock = Clock::system(),
                                     .openProviderSettings = {},
                                     .afterGeneration = {}};
        environment.openProviderSettings = [defaults = &environment.defaults] {
            ApiKeyRequiredView::openProviderSettings(
                *defaults, "openai", [] { SidebarTabs::navigate(SidebarTab::localTranscription); });
        };
        environment.afterGeneration = [] { AuthService::shared().fetchUserProfile(); };
        return new TasksView(std::move(environment), parent);
    });
    screens.insert(SidebarTab::help, [](QWidget* parent) -> QWidget* {
        auto* view = new HelpView(
            HelpEnvironment{
                .notes = NotesManager::shared(),
                .tasks = TasksManager::shared(),
                .toolSettings = ToolSettingsManager::shared(),
                .notifications = NotificationCenter::shared(),
                .defaults = UserDefaults::shared(),
                .openUrl = [](const QUrl& url) { Workspace::shared().openUrl(url); },
                .hotkeyText =
                    [] {
                        return HelpViewModel::hotkeyBadgeText(
                            HotkeyRegistrar::shared().shortcut(KeyboardShortcutService::holdToRecord));
                    },
                .findFfmpeg = [] { return FFmpegService::shared().findProgram(QStringLiteral("ffmpeg")); },
                .links = HelpLinks::fromBuild(),
            },
            parent);
        // Made anew at each visit, with an empty search.
        view->setProperty("rebuildOnReturn", true);
        return view;
    });
    return screens;
}

} // namespace MainScreens
