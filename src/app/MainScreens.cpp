/*
 * Maps sidebar tabs to functions that build their screens, handing each screen the services and
 * callbacks it needs. Filling the table creates no widget; a screen is made when its factory is
 * called with a parent. The factories keep references to the services, which must therefore
 * outlive the table and the screens made from it. Screens reach one another through
 * SidebarTabs::navigate instead of holding pointers to each other.
 */
#include "app/MainScreens.h"

#include "app/AppServices.h"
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
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/KeychainManager.h"
#include "settings/SettingsTab.h"
#include "tags/TagsManager.h"
#include "tasks/TasksAPI.h"
#include "tasks/TasksManager.h"
#include "tasks/views/TasksView.h"
#include "tools/ApiKeyRequiredView.h"
#include "tools/FilesManager.h"
#include "tools/ProjectIndex.h"
#include "tools/ToolSettingsManager.h"
#include "tools/ToolSettingsStore.h"
#include "tools/ToolsView.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WhisperService.h"

namespace MainScreens {

// Gathers just the services. The callbacks openSettingsTab and makeStyles are not set here; the
// tools factory below adds them, and another caller has to do the same if it needs them.
ToolsEnvironment toolsEnvironment(const AppServices& services) {
    return ToolsEnvironment{.defaults = services.defaults(),
                            .keychain = services.keychain(),
                            .store = services.toolSwitches(),
                            .files = services.files(),
                            .indexer = services.projectIndexer(),
                            .pasteboard = services.pasteboard(),
                            .dictionary = services.dictionaryList(),
                            .snippets = services.snippetList()};
}

// The shell's actions are partly copied and partly referenced by the factories: the settings
// factory copies the whole struct, while the tools factory refers to modes, which must live as
// long as that factory and its screen.
ScreenFactories factories(const AppServices& services, const ShellActions& shell) {
    ScreenFactories screens;
    screens.insert(SidebarTab::history, [&services](QWidget* parent) -> QWidget* {
        // The card services receive the function that makes a playback, not a finished playback,
        // so building the history screen creates none.
        return new TranscriptionHistoryView(
            services.localHistory(), Clock::system(),
            CardServices{services.pasteboard(), FilePanels::desktop(), &RecordingPlaybacks::make}, parent);
    });
    screens.insert(SidebarTab::activity, [&services](QWidget* parent) -> QWidget* {
        // The callbacks below capture these local names by reference, which binds them to the
        // managers themselves, not to the locals. They stay valid after this function returns, for
        // as long as the managers live.
        NotesManager& notes = services.notes();
        TasksManager& tasks = services.tasks();
        // Export and import are passed as functions, so the activity view works with notes and
        // tasks as bytes and the data is read when an export is run, not when the screen is built.
        return new ActivityView(
            ActivityEnvironment{
                .activity = services.activity(),
                .notifications = services.notifications(),
                .panels = FilePanels::desktop(),
                .clock = Clock::system(),
                .exportNotes = [&notes] { return notes.exportJSON(); },
                .importNotes = [&notes](const QByteArray& bytes) { return notes.importJSON(bytes); },
                .exportTasks = [&tasks] { return tasks.exportSimpleTasks(); },
                .importTasks = [&tasks](const QByteArray& bytes) { return tasks.importSimpleTasks(bytes); },
                .openNotes = [] { SidebarTabs::navigate(SidebarTab::notesV4); },
                .openTasks = [] { SidebarTabs::navigate(SidebarTab::tasks); },
                .refreshProfile = [&auth = services.auth()] { auth.refreshProfile(); }},
            parent);
    });
    // Despite its name, this tab holds the settings view. The other screens navigate here when
    // they send the user to the settings.
    screens.insert(SidebarTab::localTranscription, [&services, shell](QWidget* parent) -> QWidget* {
        return SettingsPages::makeSettingsView(services, SettingsPages::Shell{shell.applyDockIconVisibility},
                                               parent);
    });
    screens.insert(SidebarTab::tools, [&services, &modes = shell.modes](QWidget* parent) -> QWidget* {
        // A fresh environment for this visit, completed with the two callbacks and then moved into
        // the view, so they have to be set before the view is made.
        ToolsEnvironment tools = toolsEnvironment(services);
        tools.openSettingsTab = [] { SidebarTabs::navigate(SidebarTab::localTranscription); };
        // The styles page is built on request: the tools view supplies the parent and the way
        // back, and the services and modes come from here.
        tools.makeStyles = [&services, &modes](QWidget* styleParent, std::function<void()> onBack) {
            return StylesScreen::make(services, modes, styleParent, std::move(onBack));
        };
        return new ToolsView(std::move(tools), parent);
    });
    screens.insert(SidebarTab::notesV4, [&services](QWidget* parent) -> QWidget* {
        // The notes screen rewrites text through the tasks API. textRewrite is called once, when
        // this environment is built, and the adapter keeps its result; it passes nullopt for the
        // third argument, which the notes screen's two-argument callback has no place for.
        NotesEnvironment notes{
            .tags = services.tags(),
            .pasteboard = services.pasteboard(),
            .clock = Clock::system(),
            .defaults = services.defaults(),
            .rewrite = [rewrite = textRewrite(services.tasksAPI())](
                           const QString& text,
                           const QString& instruction) { return rewrite(text, instruction, std::nullopt); },
            .openProviderSettings =
                [&defaults = services.defaults()] {
                    // The navigation is handed over as a function, so this code leaves it to
                    // openProviderSettings when the tab changes.
                    ApiKeyRequiredView::openProviderSettings(defaults, QStringLiteral("openai"), [] {
                        SidebarTabs::navigate(SidebarTab::localTranscription);
                    });
                },
        };
        // Made before the environment is moved into the view: the model takes its tags, defaults
        // and clock from it, and the environment must not be read after the move.
        auto* model = new NotesViewModel(services.notes(), notes.tags, notes.defaults, notes.clock);
        return new NotesView(std::move(notes), model, parent);
    });
    screens.insert(SidebarTab::transcribe, [&services](QWidget* parent) -> QWidget* {
        // The services come from one call and the second member starts out empty. The navigation
        // callbacks and the key prompt are filled in below, before the environment is moved into
        // the view.
        TranscribeFileView::Environment environment{
            FileTranscription::programServices({.ffmpeg = services.ffmpeg(),
                                                .diarization = services.diarization(),
                                                .keychain = services.keychain(),
                                                .defaults = services.defaults(),
                                                .models = services.modelManager(),
                                                .whisper = services.whisper(),
                                                .qwen3 = services.qwen3(),
                                                .chat = services.chat(),
                                                .notes = services.notes(),
                                                .pasteboard = services.pasteboard(),
                                                .history = services.localHistory(),
                                                .localModels = services.localModels()}),
            {}};
        environment.services.openHistory = [] { SidebarTabs::navigate(SidebarTab::history); };
        environment.services.openModelsPage = [&defaults = services.defaults()] {
            // The wanted settings page is stored before navigating, so it is already there when
            // the settings screen comes up. In the reverse order a screen built during the
            // navigation would find no request.
            defaults.setValue(QString::fromLatin1(SettingsTabs::pendingKey), toRawValue(SettingsTab::models));
            SidebarTabs::navigate(SidebarTab::localTranscription);
        };
        environment.showApiKeyRequired = [&defaults = services.defaults()](QWidget* screen) {
            auto* sheet = new ApiKeyRequiredView(
                QStringLiteral("OpenAI, OpenRouter, or Custom"), QStringLiteral("openai"), defaults,
                [] { SidebarTabs::navigate(SidebarTab::localTranscription); }, screen);
            // The sheet opens without blocking and frees itself on closing. Without this
            // attribute, closed sheets would pile up as children of the screen until the screen
            // itself goes.
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        };
        auto* view = new TranscribeFileView(std::move(environment), Clock::system(), parent);
        // The view is the receiver, so Qt drops the connection when the view is destroyed; the
        // model manager outlives the screens, and a rebuilt screen connects itself again.
        QObject::connect(&services.modelManager(), &UnifiedModelManager::selectedModelChanged, view,
                         &TranscribeFileView::selectedModelChanged);
        return view;
    });
    screens.insert(SidebarTab::tasks, [&services](QWidget* parent) -> QWidget* {
        // Unlike its neighbours, the generator is passed as a pointer. The profile is fetched
        // again through afterGeneration, which leaves the tasks screen without a dependency on the
        // auth service.
        TasksEnvironment environment{
            .tasks = services.tasks(),
            .generator = &services.tasksAPI(),
            .tags = services.tags(),
            .defaults = services.defaults(),
            .pasteboard = services.pasteboard(),
            .clock = Clock::system(),
            .openProviderSettings =
                [&defaults = services.defaults()] {
                    ApiKeyRequiredView::openProviderSettings(
                        defaults, "openai", [] { SidebarTabs::navigate(SidebarTab::localTranscription); });
                },
            .afterGeneration = [&auth = services.auth()] { auth.fetchUserProfile(); },
        };
        return new TasksView(std::move(environment), parent);
    });
    screens.insert(SidebarTab::help, [&services](QWidget* parent) -> QWidget* {
        // The hotkey text and the ffmpeg search are functions, so they give the state at the time
        // of the call: a shortcut changed after the screen was built shows up the next time the
        // text is asked for.
        auto* view = new HelpView(
            HelpEnvironment{
                .notes = services.notes(),
                .tasks = services.tasks(),
                .toolSettings = services.toolSettings(),
                .notifications = services.notifications(),
                .defaults = services.defaults(),
                .openUrl = [&workspace = services.workspace()](const QUrl& url) { workspace.openUrl(url); },
                .hotkeyText =
                    [&hotkeys = services.hotkeys()] {
                        // Reads the hold-to-record shortcut, the same one that the command-line
                        // toggle presses and releases.
                        return HelpViewModel::hotkeyBadgeText(
                            hotkeys.shortcut(KeyboardShortcutService::holdToRecord));
                    },
                .findFfmpeg =
                    [&ffmpeg = services.ffmpeg()] { return ffmpeg.findProgram(QStringLiteral("ffmpeg")); },
                .links = HelpLinks::fromBuild(),
            },
            parent);
        // Made anew at each visit, with an empty search.
        view->setProperty("rebuildOnReturn", true);
        return view;
    });
    // A tab that was not inserted above has no factory in the table, so a new sidebar tab needs
    // its own insert here.
    return screens;
}

} // namespace MainScreens
