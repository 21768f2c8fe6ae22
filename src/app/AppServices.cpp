/*
 * Builds the program's services one layer at a time and takes them down again in reverse. The
 * constructor runs the make functions up to the requested layer. Each creates its objects from
 * those of earlier steps and passes them on as plain references, so the order of statements inside
 * a function matters as much as the order of the functions. Giving up on the database stops the
 * build after the storage step. Callbacks handed to services capture references to objects created
 * earlier, which therefore outlive their users. The destructor first waits for pooled background
 * work, since that work may still reach several services.
 */
#include "app/AppServices.h"

#include "app/HistoryWiring.h"
#include "app/LaunchAtLoginService.h"
#include "app/NotificationBridge.h"
#include "app/ServiceWiring.h"
#include "app/SidebarTab.h"
#include "app/TextRewrite.h"
#include "app/UpdateManager.h"
#include "capture/AudioDeviceManager.h"
#include "capture/KeyboardShortcutService.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/PermissionService.h"
#include "capture/SoundEffectService.h"
#include "capture/UnifiedRecordingCoordinator.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "cloud/APIService.h"
#include "cloud/AnalyticsSyncService.h"
#include "cloud/AuthService.h"
#include "cloud/CloudTranscriptionService.h"
#include "cloud/DeviceUsageReporter.h"
#include "cloud/HttpSession.h"
#include "cloud/MakerServer.h"
#include "cloud/OpenAIService.h"
#include "cloud/PerplexityService.h"
#include "commands/VoiceCommands.h"
#include "commands/VoiceTaskStore.h"
#include "core/Notifications.h"
#include "core/OldLoggingService.h"
#include "filetranscription/DiarizationService.h"
#include "filetranscription/FFmpegService.h"
#include "history/ActivityManager.h"
#include "history/HistoryStore.h"
#include "history/LocalTranscriptionManager.h"
#include "models/LocalModelChoice.h"
#include "models/LocalTranscriptionInitializer.h"
#include "models/ModelBundleManager.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelDownloader.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "modes/ContextManager.h"
#include "modes/DesktopApplications.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeIcons.h"
#include "modes/ModeOverrideStore.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModeSelectionCoordinator.h"
#include "notes/NotesManager.h"
#include "onboarding/OnboardingManager.h"
#include "platform/Accessibility.h"
#include "platform/AudioDeviceList.h"
#include "platform/AudioInput.h"
#include "platform/Clock.h"
#include "platform/DesktopNotifications.h"
#include "platform/DesktopPlatform.h"
#include "platform/DeviceIdentity.h"
#include "platform/DisplaySession.h"
#include "platform/FrontmostApplication.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/KeyEventPoster.h"
#include "platform/LoginItem.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/SecretStore.h"
#include "platform/SoundPlayer.h"
#include "platform/SystemWakeNotifier.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"
#include "settings/SettingsRowStore.h"
#include "settings/StorageUsageCache.h"
#include "settings/UsageStatsSetting.h"
#include "storage/DataFolder.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalStorageManager.h"
#include "tags/TagsManager.h"
#include "tasks/TasksAPI.h"
#include "tasks/TasksManager.h"
#include "tools/DictionaryManager.h"
#include "tools/FilesManager.h"
#include "tools/ProjectIndex.h"
#include "tools/ToolSettingsManager.h"
#include "tools/ToolSettingsStore.h"
#include "tools/WordListModels.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/VoiceActivityDetector.h"
#include "transcription/WhisperService.h"

#include <QDir>
#include <QThreadPool>

// Layers compare by their enum value, so each request includes everything below it. With
// Layer::engines the platform, storage, features and engines steps run, while capture and
// application are skipped and their members stay null. A null platform is replaced by a plain
// DesktopPlatform before any step runs.
AppServices::AppServices(Layer upTo, std::unique_ptr<DesktopPlatform> platform, DatabaseRetry retryDatabase)
    : platform_(platform ? std::move(platform) : std::make_unique<DesktopPlatform>()) {
    // Runs whatever layer was asked for, because each later step takes at least the preferences
    // from it.
    makePlatform(*platform_);
    if (upTo >= Layer::storage)
        makeStorage(retryDatabase);
    // The features step dereferences the stores, which are still null after giving up, so the
    // build has to end here. The platform services and the database object remain usable, for
    // instance to report the failure before the program ends.
    if (databaseGivenUp_)
        return;
    if (upTo >= Layer::features)
        makeFeatures();
    // Needs the features step before it: the history is wired to the usage reporter and the
    // analytics, and the catalogue takes the keychain.
    if (upTo >= Layer::engines)
        makeEngines();
    if (upTo >= Layer::capture)
        makeCapture();
    // Comes last because it draws on all earlier layers, among them the permissions from capture
    // and the catalogue from engines.
    if (upTo >= Layer::all)
        makeApplication();
}

// Blocks until the global thread pool is idle, with no upper limit on the total wait. A task that
// never finishes would therefore keep the program from exiting.
AppServices::~AppServices() {
    // Background work started by any service may still use the others; it ends before they go. The members
    // then go in reverse order of declaration, which is the reverse of the order of creation. Work that
    // waits for the keyring gives up first: the program is going, and the answer no longer matters.
    do {
        // Repeated before each wait of 50 milliseconds, so a task that starts waiting for the
        // keyring after one round is reached by the next. A single long wait could hang on such a
        // task.
        if (secrets_)
            secrets_->abandonPending();
    } while (!QThreadPool::globalInstance()->waitForDone(50));
    // The catalogue goes before the coordinator it drives; the coordinator stops asking it first.
    if (localCoordinator_)
        localCoordinator_->setUnifiedSelection({});
}

// Later lines use earlier results: the preferences go to the hotkeys, the key poster and the
// updater, and the frontmost application and key poster go to accessibility. Moving a line above
// what it dereferences would pass on a null object.
void AppServices::makePlatform(DesktopPlatform& platform) {
    defaults_.reset(std::make_unique<UserDefaults>(UserDefaults::defaultFilePath()));
    notifications_.reset(std::make_unique<NotificationCenter>());
    log_ = std::make_unique<OldLoggingService>(OldLoggingService::defaultFilePath());
    secrets_ = platform.makeSecretStore();
    sound_ = platform.makeSoundPlayer();
    pasteboard_ = platform.makePasteboard();
    workspace_ = platform.makeWorkspace();
    frontmost_ = platform.makeFrontmostApplication();
    hotkeys_ = platform.makeHotkeyRegistrar(*defaults_);
    keys_ = platform.makeKeyEventPoster(*defaults_);
    // Takes the two objects made just above, so text delivery and key posting share one frontmost
    // application and one key poster with the rest of the program.
    accessibility_ = platform.makeAccessibility(*frontmost_, *keys_);
    audioDevices_ = platform.makeAudioDeviceList();
    updater_ = platform.makeUpdater(*defaults_);
    wake_ = platform.makeSystemWakeNotifier();
    desktopNotifications_ = platform.makeDesktopNotifications();
    // Joins the program's own notification centre to the desktop's notifications, so it has to
    // follow both of them and the log.
    notificationBridge_ =
        std::make_unique<NotificationBridge>(*notifications_, *desktopNotifications_, *log_);
}

// Leaves either a full set of stores or, after giving up, just the database object. If opening
// fails twice and the callback answers true both times, it is asked twice, the second retryOpen
// succeeds, and the stores are then made once.
void AppServices::makeStorage(const DatabaseRetry& retryDatabase) {
    database_ = std::make_unique<DatabaseManager>(DataFolder::path());
    // Before any store is made over the connection: they keep a database that is open when they are made.
    while (retryDatabase && database_->openFailure()) {
        // The callback runs synchronously inside the constructor, so it may show a dialog but
        // cannot use services that are not made yet. Without a callback the loop is skipped and
        // the stores are made whatever the outcome of opening.
        if (!retryDatabase(*database_->openFailure())) {
            databaseGivenUp_ = true;
            return;
        }
        // Retries on the same DatabaseManager rather than a new one; the loop condition then reads
        // the failure again to see whether the attempt worked.
        database_->retryOpen();
    }
    history_ = std::make_unique<HistoryStore>(*database_);
    // The notification centre from the platform step is passed in here, which is one reason that
    // step precedes storage.
    activity_ = std::make_unique<ActivityManager>(*database_, *defaults_, Clock::system(), *notifications_);
    modelCatalogue_ = std::make_unique<ModelCatalogueStore>(*database_);
    modeOverride_ = std::make_unique<ModeOverrideStore>(*database_, *log_);
    settingsRow_ = std::make_unique<SettingsRowStore>(*database_);
    modes_ = std::make_unique<ModeDatabase>(*database_, *defaults_);
}

// Turns the database and preferences into the services that users configure, plus the network
// clients. Nothing here is guarded against null, so both earlier steps must have completed.
void AppServices::makeFeatures() {
    localStorage_ = std::make_unique<LocalStorageManager>(*database_, Clock::system(), *defaults_);
    keychain_ = std::make_unique<KeychainManager>(*secrets_, *defaults_);
    // A local reference lets the callback below capture the manager itself. It stays valid after
    // this function returns because it refers to the object, not to the local name or to the
    // owning pointer.
    DatabaseManager& database = *database_;
    // The notes manager does not exist yet at this point, so the voice keys are read through a
    // static function that needs only the database. They are fetched when the dictionary asks, not
    // now.
    dictionary_ = std::make_unique<DictionaryManager>(
        *defaults_, [&database] { return NotesManager::voiceKeysNewestFirst(database); });
    toolSettings_ = std::make_unique<ToolSettingsManager>(*database_);

    http_ = std::make_unique<HttpSession>();
    api_ = std::make_unique<APIService>();
    cloudTranscription_ = std::make_unique<CloudTranscriptionService>(*keychain_, *http_);
    // Read once and given to both the usage reporter and the analytics, so the two cannot end up
    // talking to different servers.
    const QUrl server = MakerServer::configuredAddress();
    usageReporter_ =
        std::make_unique<DeviceUsageReporter>(DeviceIdentity::system(), *defaults_, server, *http_);
    // Takes the usage reporter made just above, which must therefore come first.
    analytics_ = std::make_unique<AnalyticsSyncService>(*database_, *history_, *settingsRow_, *usageReporter_,
                                                        server, Clock::system(), *http_);
    // Made here, on the GUI thread, so its published list lives there whoever reaches it first.
    tags_ = std::make_unique<TagsManager>(*database_, *defaults_, Clock::system());
    storageUsage_ = std::make_unique<StorageUsageCache>(*localStorage_);
    usageStats_ = std::make_unique<UsageStatsSetting>(*database_);
    // The chat client has to precede the tasks API, which sends its requests through it.
    chat_ = std::make_unique<OpenAIService>(*keychain_, *defaults_, *http_);
    tasksAPI_ = std::make_unique<TasksAPI>(*chat_, *keychain_, *defaults_);
    toolSwitches_ = std::make_unique<ToolSettingsStore>(*defaults_);
    dictionaryList_ = WordLists::makeDictionary(*defaults_);
    snippetList_ = WordLists::makeSnippets(*defaults_);
    files_ = std::make_unique<FilesManager>(*database_);
    projectIndexer_ = std::make_unique<ProjectIndexer>(*files_);
    // Made at start, so the tables and "My Notes" exist before a voice command reaches the store.
    notes_ = std::make_unique<NotesManager>(*database_, *defaults_, Clock::system());
    // Runs straight after creation, so imported notes are in place before the voice commands, made
    // in the last layer, receive this manager.
    notes_->importLegacyNotes();
    // Made on the GUI thread: its change signal arrives there whichever thread changed the tasks.
    tasks_ = std::make_unique<TasksManager>(*database_, *defaults_, *notifications_, Clock::system());
    // The activity manager belongs to the storage layer and is destroyed after the tasks, so the
    // sink's reference holds for as long as the tasks can call it.
    ActivityManager& activity = *activity_;
    tasks_->setStatisticsSink([&activity](int total, int done) { activity.setTaskStats(total, done, true); });
}

// Creates the engines first, then the front that calls them, then the coordinator and catalogue
// that drive the front, and connects them at the end once all exist.
void AppServices::makeEngines() {
    modelSources_ = std::make_unique<ModelSources>();
    modelBundles_ = std::make_unique<ModelBundleManager>(*modelSources_);
    // The history starts loading now, so it is ready when the first screen or dictation needs it.
    localHistory_ = std::make_unique<LocalTranscriptionManager>(*history_, *localStorage_, Clock::system());
    // The three wiring calls connect the history to services of earlier layers. Those outlive the
    // history, so its reports have a live receiver until it is destroyed.
    wireHistoryReports(*localHistory_, *usageReporter_);
    wireHistoryStatistics(*localHistory_, *activity_);
    wireHistorySync(*localHistory_, *analytics_);
    parakeet_ = std::make_unique<ParakeetTranscriptionService>();
    qwen3_ = std::make_unique<Qwen3ASRService>(*modelSources_);
    localModels_ = std::make_unique<LocalModelChoice>(*defaults_, *modelSources_);
    // Receives the model choice and both alternative engines by reference, so these three have to
    // be made before it.
    whisper_ = std::make_unique<WhisperService>(
        WhisperService::Environment{Clock::system(), *localModels_, *parakeet_, *qwen3_});
    localCoordinator_ = std::make_unique<LocalTranscriptionCoordinator>(*modelCatalogue_, *localModels_,
                                                                        *whisper_, *defaults_);
    // The engines are set by the wiring below.
    modelManager_ = std::make_unique<UnifiedModelManager>(*modelCatalogue_, *keychain_, *defaults_,
                                                          *modelSources_, nullptr);
    downloader_ = std::make_unique<ModelDownloader>(*modelSources_);
    initializer_ =
        std::make_unique<LocalTranscriptionInitializer>(*modelCatalogue_, *modelSources_, *modelBundles_);
    voiceActivity_ = std::make_unique<VoiceActivityDetector>();
    ffmpeg_ = std::make_unique<FFmpegService>();
    diarization_ = std::make_unique<DiarizationService>();
    // Must stay at the end of the step: it takes five finished objects, and the catalogue above
    // was created with a null argument that this call is meant to fill.
    wireSpeechServices({*whisper_, *downloader_, *localCoordinator_, *modelManager_, *dictionary_});
}

// Builds from the device list up to the indicator, which needs the shortcuts and the level monitor
// and so comes last.
void AppServices::makeCapture() {
    audioDeviceManager_ = std::make_unique<AudioDeviceManager>(*audioDevices_, *defaults_);
    permissions_ = std::make_unique<PermissionService>(*audioDevices_, *accessibility_, Clock::system());
    soundEffects_ = std::make_unique<SoundEffectService>(*sound_, *defaults_);
    shortcuts_ =
        std::make_unique<KeyboardShortcutService>(*hotkeys_, Clock::system(), *log_, *notifications_);
    // The monitor gets functions instead of a fixed device. The device is looked up when the
    // monitor calls, so a choice changed after launch is respected without rebuilding the monitor.
    AudioDeviceManager& devices = *audioDeviceManager_;
    levelMonitor_ = std::make_unique<LocalAudioLevelMonitor>(
        [] { return AudioInput::create(); }, [&devices] { return devices.deviceToOpen(); }, Clock::system());
    recordingCoordinator_ = std::make_unique<UnifiedRecordingCoordinator>();
    indicator_ =
        std::make_unique<UnifiedRecordingIndicatorWindow>(UnifiedRecordingIndicatorWindow::Environment{
            *shortcuts_, *levelMonitor_, *defaults_, Clock::system(), *notifications_});
}

// Creates what depends on the whole of the lower layers. The named references at the top exist so
// that the callbacks capture the services themselves.
void AppServices::makeApplication() {
    UserDefaults& defaults = *defaults_;
    // The local transcription preference is passed as a function and read at each call, so
    // switching it later takes effect without a new AuthService.
    auth_ = std::make_unique<AuthService>(*keychain_, defaults, *api_, Clock::system(), [&defaults] {
        return defaults.boolValue(QLatin1String(AuthService::localTranscriptionEnabledKey));
    });
    PermissionService& permissions = *permissions_;
    LocalStorageManager& storage = *localStorage_;
    UnifiedModelManager& models = *modelManager_;
    onboarding_ = std::make_unique<OnboardingManager>(
        *defaults_,
        // Live answers every time: a permission withdrawn a moment ago must count as missing.
        OnboardingManager::Checks{[&permissions] { return permissions.refreshMicrophonePermission(); },
                                  [&permissions] { return permissions.refreshAccessibilityPermission(); },
                                  [&storage, &sources = *modelSources_] {
                                      // The folder is read at every check because the user's
                                      // storage settings may change while onboarding is open.
                                      const QUrl folder = storage.storageConfiguration().modelsDirectory;
                                      // Two places are offered: the configured models folder and
                                      // "models" inside the data folder. If the data folder is
                                      // /data, the second is /data/models, so a model there can
                                      // count even when the configured folder is elsewhere.
                                      return OnboardingManager::isRequiredModelAvailable(
                                          sources, folder.toLocalFile(),
                                          QDir(DataFolder::path()).filePath("models"));
                                  },
                                  [&models] { return models.switchToLocalMode(); },
                                  [] { return DisplaySession::deliveryUnavailableReason().has_value(); }});
    // Gives the update manager a way to send the statistics without knowing the analytics type.
    AnalyticsSyncService& analytics = *analytics_;
    updates_ =
        std::make_unique<UpdateManager>(*updater_, *defaults_, [&analytics] { analytics.syncStats(); });
    launchAtLogin_ = std::make_unique<LaunchAtLoginService>(LoginItem::mainApp());
    desktopApplications_ = std::make_unique<DesktopApplications>();
    // Takes accessibility as a pointer, unlike the references before it; the expression turns the
    // owning pointer into a plain one without giving up ownership.
    modeContext_ = std::make_unique<ContextManager>(*frontmost_, *desktopApplications_, &*accessibility_);
    // The modes' own model is installed by the shell once it is up.
    modeSelection_ = std::make_unique<ModeSelectionCoordinator>(*modeOverride_, *voiceActivity_, nullptr);
    // Needs the selection made just above and rewrites text through the tasks API, and therefore
    // through the shared chat client.
    modeProcessing_ =
        std::make_unique<ModeProcessingService>(*modeSelection_, *defaults_, textRewrite(*tasksAPI_));
    appIcons_ = std::make_unique<AppIconService>(*desktopApplications_);
    favicons_ = std::make_unique<FaviconService>(*http_, FaviconService::configuredServiceBase());
    // Stays last, since the voice commands apply modes through the processing service made above.
    makeVoiceCommands();
}

// Collects the callbacks a spoken command may need into one bundle. The parser thus reaches chat,
// search, modes and tasks through functions, without owning any of them.
void AppServices::makeVoiceCommands() {
    search_ = std::make_unique<PerplexityService>(*keychain_, *http_);
    OpenAIService& chat = *chat_;
    PerplexityService& search = *search_;
    ModeProcessingService& modes = *modeProcessing_;
    KeychainManager& keychain = *keychain_;
    UserDefaults& defaults = *defaults_;
    TasksManager& tasks = *tasks_;
    ActivityManager& activity = *activity_;
    // Designated initialisers must follow the order in which the fields are declared, so a new
    // entry cannot be placed freely.
    ParserService::Services parser{
        .database = *database_,
        .defaults = defaults,
        .notes = *notes_,
        .chat =
            [&chat](const QList<ParserService::ChatMessage>& messages, ProviderType provider,
                    std::optional<bool> jsonMode) {
                // The parser's call has three arguments and the chat client's has one more between
                // provider and JSON mode; std::nullopt leaves that one unset.
                return chat.chat(messages, provider, std::nullopt, jsonMode);
            },
        .search = [&search](const QString& query, const QString& model,
                            bool sources) { return search.search(query, model, sources); },
        .isProviderVerified =
            [&keychain, &defaults](const QString& providerId) {
                // Evaluated at each call, so a provider verified or removed during the session is
                // seen by the next command.
                return ProviderVerification::isProviderVerified(providerId, keychain, defaults);
            },
        .applyMode = [&modes](const QString& text) { return modes.processText(text); },
        .incrementNotesUsed = [&activity](int count) { activity.incrementNotesUsed(count); },
        .tasks = VoiceTaskStore::hooks(tasks, [] { SidebarTabs::navigate(SidebarTab::tasks); }),
        .followUp = {}};
    // The bundle is moved, so the local one must not be used afterwards.
    voiceCommands_ = std::make_unique<VoiceCommands>(std::move(parser), *files_, *pasteboard_);
}

// Requires an owner built to Layer::all with the database not given up, because onboarding, modes
// and commands come from the last step. Members are dereferenced directly here, without the named
// check the accessors make.
LiveDictation::Services AppServices::dictationServices() const {
    // Ownership stays with this object, which has to live longer than the dictation that uses the
    // bundle.
    return {
        .defaults = *defaults_,
        .clock = Clock::system(),
        .indicator = *indicator_,
        .recordingCoordinator = *recordingCoordinator_,
        .soundEffects = *soundEffects_,
        .shortcuts = *shortcuts_,
        .permissions = *permissions_,
        .onboarding = *onboarding_,
        .models = *modelManager_,
        .local = *localCoordinator_,
        .history = *localHistory_,
        .whisper = *whisper_,
        .keychain = *keychain_,
        .cloud = *cloudTranscription_,
        .catalogue = *modelCatalogue_,
        .dictionary = *dictionary_,
        .toolSettings = *toolSettings_,
        .modes = *modeProcessing_,
        .commands = *voiceCommands_,
        .audioDevices = *audioDeviceManager_,
        .log = *log_,
        .wake = *wake_,
        .pasteboard = *pasteboard_,
        .keys = *keys_,
        .frontmost = *frontmost_,
        .accessibility = *accessibility_,
        .notifications = *notifications_,
        .localModels = *localModels_,
    };
}
