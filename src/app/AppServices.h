#pragma once

#include "platform/DesktopPlatform.h"
#include "platform/SharedInstance.h"
#include "session/LiveDictation.h"

#include <functional>
#include <memory>

class APIService;
class ActivityManager;
class Accessibility;
class AnalyticsSyncService;
class AppIconService;
class AudioDeviceList;
class AudioDeviceManager;
class AuthService;
class CloudTranscriptionService;
class DatabaseManager;
class DesktopNotifications;
class DeviceUsageReporter;
class DictionaryManager;
class DiarizationService;
class FFmpegService;
class FaviconService;
class FrontmostApplication;
class HistoryStore;
class HotkeyRegistrar;
class HttpSession;
class KeyEventPoster;
class KeyboardShortcutService;
class KeychainManager;
class LaunchAtLoginService;
class LocalAudioLevelMonitor;
class LocalModelChoice;
class LocalStorageManager;
class LocalTranscriptionCoordinator;
class LocalTranscriptionInitializer;
class LocalTranscriptionManager;
class ContextManager;
class DesktopApplications;
class ModeDatabase;
class ModeOverrideStore;
class ModeProcessingService;
class ModeSelectionCoordinator;
class ModelBundleManager;
class ModelCatalogueStore;
class ModelDownloader;
class ModelSources;
class NotificationBridge;
class NotesManager;
class NotificationCenter;
class OpenAIService;
class OldLoggingService;
class OnboardingManager;
class ParakeetTranscriptionService;
class Pasteboard;
class PermissionService;
class Qwen3ASRService;
class SecretStore;
class SettingsRowStore;
class SoundEffectService;
class SoundPlayer;
class StorageUsageCache;
class SystemWakeNotifier;
class TagsManager;
class TasksAPI;
class TasksManager;
class ToolSettingsManager;
class UnifiedModelManager;
class UnifiedRecordingCoordinator;
class UnifiedRecordingIndicatorWindow;
class UpdateManager;
class UsageStatsSetting;
class Updater;
class UserDefaults;
class VoiceActivityDetector;
class WhisperService;
class Workspace;
class ToolSettingsStore;
class FilesManager;
class ProjectIndexer;
class PerplexityService;
class VoiceCommands;
struct DatabaseOpenFailure;
struct DictionaryWord;
struct VocabularyReplacement;
template <typename T> class SharedRecordList;

// The owner of every long-lived service. It makes them once, in layer order, each from what the layers
// below it made, registers each one that code reaches through X::shared(), and destroys them in reverse
// order (the members below, bottom up) before the application object goes. Nothing makes itself on first
// use and nothing is leaked, so what runs at exit no longer depends on which service happened to be
// touched first.
//
// Tests make the same owner with doubles of the desktop and may stop at a lower layer; every layer above
// it stays unmade, and reaching one of its services stops the test with the service's name.
class AppServices {
public:
    // In order of creation.
    enum class Layer {
        platform, // the desktop, preferences, notifications, the log
        storage,  // the database
        features, // storage settings, provider keys, dictionary and tool settings, the cloud clients, tags,
                  // notes
        engines,  // models, history and transcription
        capture,  // microphone, hotkeys, cues and the recording indicator
        all,      // the account session, onboarding and updates
    };

    // Asked while the database cannot be opened for a reason that may pass: true to try again, false to
    // give up; nothing above the storage layer is made then.
    using DatabaseRetry = std::function<bool(const DatabaseOpenFailure&)>;

    // Without a platform, the real desktop's parts are made.
    explicit AppServices(Layer upTo = Layer::all, std::unique_ptr<DesktopPlatform> platform = nullptr,
                         DatabaseRetry retryDatabase = {});
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    UserDefaults& defaults() const { return *defaults_; }
    NotificationCenter& notifications() const { return *notifications_; }
    SecretStore& secretStore() const { return *secrets_; }
    HotkeyRegistrar& hotkeys() const { return *hotkeys_; }
    Pasteboard& pasteboard() const { return *pasteboard_; }
    DatabaseManager& database() const { return *database_; }
    KeychainManager& keychain() const { return *keychain_; }
    HttpSession& http() const { return *http_; }
    AuthService& auth() const { return *auth_; }
    OldLoggingService& log() const { return *log_; }
    SoundPlayer& sound() const { return *sound_; }
    Workspace& workspace() const { return *workspace_; }
    Accessibility& accessibility() const { return *accessibility_; }
    FrontmostApplication& frontmost() const { return *frontmost_; }
    KeyEventPoster& keys() const { return *keys_; }
    AudioDeviceList& audioDevices() const { return *audioDevices_; }
    Updater& updater() const { return *updater_; }
    SystemWakeNotifier& wake() const { return *wake_; }
    DesktopNotifications& desktopNotifications() const { return *desktopNotifications_; }
    NotificationBridge& notificationBridge() const { return *notificationBridge_; }
    HistoryStore& history() const { return *history_; }
    ActivityManager& activity() const { return *activity_; }
    ModelCatalogueStore& modelCatalogue() const { return *modelCatalogue_; }
    ModeOverrideStore& modeOverride() const { return *modeOverride_; }
    SettingsRowStore& settingsRow() const { return *settingsRow_; }
    ModeDatabase& modes() const { return *modes_; }
    LocalStorageManager& localStorage() const { return *localStorage_; }
    DictionaryManager& dictionary() const { return *dictionary_; }
    ToolSettingsManager& toolSettings() const { return *toolSettings_; }
    APIService& api() const { return *api_; }
    CloudTranscriptionService& cloudTranscription() const { return *cloudTranscription_; }
    DeviceUsageReporter& usageReporter() const { return *usageReporter_; }
    AnalyticsSyncService& analytics() const { return *analytics_; }
    TagsManager& tags() const { return *tags_; }
    StorageUsageCache& storageUsage() const { return *storageUsage_; }
    UsageStatsSetting& usageStats() const { return *usageStats_; }
    OpenAIService& chat() const { return *chat_; }
    TasksAPI& tasksAPI() const { return *tasksAPI_; }
    ToolSettingsStore& toolSwitches() const { return *toolSwitches_; }
    SharedRecordList<DictionaryWord>& dictionaryList() const { return *dictionaryList_; }
    SharedRecordList<VocabularyReplacement>& snippetList() const { return *snippetList_; }
    FilesManager& files() const { return *files_; }
    ProjectIndexer& projectIndexer() const { return *projectIndexer_; }
    NotesManager& notes() const { return *notes_; }
    TasksManager& tasks() const { return *tasks_; }
    ModelSources& modelSources() const { return *modelSources_; }
    ModelBundleManager& modelBundles() const { return *modelBundles_; }
    LocalTranscriptionManager& localHistory() const { return *localHistory_; }
    LocalModelChoice& localModels() const { return *localModels_; }
    ParakeetTranscriptionService& parakeet() const { return *parakeet_; }
    Qwen3ASRService& qwen3() const { return *qwen3_; }
    WhisperService& whisper() const { return *whisper_; }
    LocalTranscriptionCoordinator& localCoordinator() const { return *localCoordinator_; }
    UnifiedModelManager& modelManager() const { return *modelManager_; }
    ModelDownloader& downloader() const { return *downloader_; }
    LocalTranscriptionInitializer& initializer() const { return *initializer_; }
    VoiceActivityDetector& voiceActivity() const { return *voiceActivity_; }
    FFmpegService& ffmpeg() const { return *ffmpeg_; }
    DiarizationService& diarization() const { return *diarization_; }
    AudioDeviceManager& audioDeviceManager() const { return *audioDeviceManager_; }
    PermissionService& permissions() const { return *permissions_; }
    SoundEffectService& soundEffects() const { return *soundEffects_; }
    KeyboardShortcutService& shortcuts() const { return *shortcuts_; }
    LocalAudioLevelMonitor& levelMonitor() const { return *levelMonitor_; }
    UnifiedRecordingCoordinator& recordingCoordinator() const { return *recordingCoordinator_; }
    UnifiedRecordingIndicatorWindow& indicator() const { return *indicator_; }
    OnboardingManager& onboarding() const { return *onboarding_; }
    UpdateManager& updates() const { return *updates_; }
    LaunchAtLoginService& launchAtLogin() const { return *launchAtLogin_; }
    DesktopApplications& desktopApplications() const { return *desktopApplications_; }
    ContextManager& modeContext() const { return *modeContext_; }
    ModeSelectionCoordinator& modeSelection() const { return *modeSelection_; }
    ModeProcessingService& modeProcessing() const { return *modeProcessing_; }
    AppIconService& appIcons() const { return *appIcons_; }
    FaviconService& favicons() const { return *favicons_; }
    PerplexityService& search() const { return *search_; }
    VoiceCommands& voiceCommands() const { return *voiceCommands_; }
    // What the dictation uses, all of it made by this owner.
    LiveDictation::Services dictationServices() const;
    // The user gave up on a database that could not be opened; the program should end.
    bool databaseGivenUp() const { return databaseGivenUp_; }

private:
    void makePlatform(DesktopPlatform& platform);
    void makeStorage(const DatabaseRetry& retryDatabase);
    void makeFeatures();
    void makeEngines();
    void makeCapture();
    void makeApplication();
    void makeVoiceCommands();

    std::unique_ptr<DesktopPlatform> platform_;
    bool databaseGivenUp_ = false;

    // platform
    Owned<UserDefaults> defaults_;
    Owned<NotificationCenter> notifications_;
    Owned<OldLoggingService> log_;
    Owned<SecretStore> secrets_;
    Owned<SoundPlayer> sound_;
    Owned<Pasteboard> pasteboard_;
    Owned<Workspace> workspace_;
    Owned<FrontmostApplication> frontmost_;
    Owned<HotkeyRegistrar> hotkeys_;
    Owned<KeyEventPoster> keys_;
    Owned<Accessibility> accessibility_;
    Owned<AudioDeviceList> audioDevices_;
    Owned<Updater> updater_;
    Owned<SystemWakeNotifier> wake_;
    Owned<DesktopNotifications> desktopNotifications_;
    Owned<NotificationBridge> notificationBridge_;
    // storage
    Owned<DatabaseManager> database_;
    Owned<HistoryStore> history_;
    Owned<ActivityManager> activity_;
    Owned<ModelCatalogueStore> modelCatalogue_;
    Owned<ModeOverrideStore> modeOverride_;
    Owned<SettingsRowStore> settingsRow_;
    Owned<ModeDatabase> modes_;
    // features: storage settings, providers, tools, cloud
    Owned<LocalStorageManager> localStorage_;
    Owned<KeychainManager> keychain_;
    Owned<DictionaryManager> dictionary_;
    Owned<ToolSettingsManager> toolSettings_;
    Owned<HttpSession> http_;
    Owned<APIService> api_;
    Owned<CloudTranscriptionService> cloudTranscription_;
    Owned<DeviceUsageReporter> usageReporter_;
    Owned<AnalyticsSyncService> analytics_;
    Owned<TagsManager> tags_;
    Owned<StorageUsageCache> storageUsage_;
    Owned<UsageStatsSetting> usageStats_;
    Owned<OpenAIService> chat_;
    Owned<TasksAPI> tasksAPI_;
    Owned<ToolSettingsStore> toolSwitches_;
    Owned<SharedRecordList<DictionaryWord>> dictionaryList_;
    Owned<SharedRecordList<VocabularyReplacement>> snippetList_;
    Owned<FilesManager> files_;
    Owned<ProjectIndexer> projectIndexer_;
    Owned<NotesManager> notes_;
    Owned<TasksManager> tasks_;
    // engines: the speech engines come before the front that calls them, the front before the
    // coordinator and the catalogue that drive it
    Owned<ModelSources> modelSources_;
    Owned<ModelBundleManager> modelBundles_;
    Owned<LocalTranscriptionManager> localHistory_;
    Owned<ParakeetTranscriptionService> parakeet_;
    Owned<Qwen3ASRService> qwen3_;
    std::unique_ptr<LocalModelChoice> localModels_;
    Owned<WhisperService> whisper_;
    Owned<LocalTranscriptionCoordinator> localCoordinator_;
    Owned<UnifiedModelManager> modelManager_;
    Owned<ModelDownloader> downloader_;
    Owned<LocalTranscriptionInitializer> initializer_;
    Owned<VoiceActivityDetector> voiceActivity_;
    Owned<FFmpegService> ffmpeg_;
    Owned<DiarizationService> diarization_;
    // capture
    Owned<AudioDeviceManager> audioDeviceManager_;
    Owned<PermissionService> permissions_;
    Owned<SoundEffectService> soundEffects_;
    Owned<KeyboardShortcutService> shortcuts_;
    Owned<LocalAudioLevelMonitor> levelMonitor_;
    Owned<UnifiedRecordingCoordinator> recordingCoordinator_;
    Owned<UnifiedRecordingIndicatorWindow> indicator_;
    // application
    Owned<AuthService> auth_;
    Owned<OnboardingManager> onboarding_;
    Owned<UpdateManager> updates_;
    Owned<LaunchAtLoginService> launchAtLogin_;
    Owned<DesktopApplications> desktopApplications_;
    Owned<ContextManager> modeContext_;
    Owned<ModeSelectionCoordinator> modeSelection_;
    Owned<ModeProcessingService> modeProcessing_;
    Owned<AppIconService> appIcons_;
    Owned<FaviconService> favicons_;
    Owned<PerplexityService> search_;
    Owned<VoiceCommands> voiceCommands_;
};
