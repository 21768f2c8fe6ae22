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
    std::unique_ptr<OldLoggingService> log_;
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<SoundPlayer> sound_;
    std::unique_ptr<Pasteboard> pasteboard_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<FrontmostApplication> frontmost_;
    std::unique_ptr<HotkeyRegistrar> hotkeys_;
    std::unique_ptr<KeyEventPoster> keys_;
    std::unique_ptr<Accessibility> accessibility_;
    std::unique_ptr<AudioDeviceList> audioDevices_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<SystemWakeNotifier> wake_;
    std::unique_ptr<DesktopNotifications> desktopNotifications_;
    std::unique_ptr<NotificationBridge> notificationBridge_;
    // storage
    std::unique_ptr<DatabaseManager> database_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<ActivityManager> activity_;
    std::unique_ptr<ModelCatalogueStore> modelCatalogue_;
    std::unique_ptr<ModeOverrideStore> modeOverride_;
    std::unique_ptr<SettingsRowStore> settingsRow_;
    std::unique_ptr<ModeDatabase> modes_;
    // features: storage settings, providers, tools, cloud
    std::unique_ptr<LocalStorageManager> localStorage_;
    std::unique_ptr<KeychainManager> keychain_;
    std::unique_ptr<DictionaryManager> dictionary_;
    std::unique_ptr<ToolSettingsManager> toolSettings_;
    std::unique_ptr<HttpSession> http_;
    std::unique_ptr<APIService> api_;
    std::unique_ptr<CloudTranscriptionService> cloudTranscription_;
    std::unique_ptr<DeviceUsageReporter> usageReporter_;
    std::unique_ptr<AnalyticsSyncService> analytics_;
    std::unique_ptr<TagsManager> tags_;
    std::unique_ptr<StorageUsageCache> storageUsage_;
    std::unique_ptr<UsageStatsSetting> usageStats_;
    std::unique_ptr<OpenAIService> chat_;
    std::unique_ptr<TasksAPI> tasksAPI_;
    std::unique_ptr<ToolSettingsStore> toolSwitches_;
    std::unique_ptr<SharedRecordList<DictionaryWord>> dictionaryList_;
    std::unique_ptr<SharedRecordList<VocabularyReplacement>> snippetList_;
    std::unique_ptr<FilesManager> files_;
    std::unique_ptr<ProjectIndexer> projectIndexer_;
    std::unique_ptr<NotesManager> notes_;
    std::unique_ptr<TasksManager> tasks_;
    // engines: the speech engines come before the front that calls them, the front before the
    // coordinator and the catalogue that drive it
    Owned<ModelSources> modelSources_;
    std::unique_ptr<ModelBundleManager> modelBundles_;
    std::unique_ptr<LocalTranscriptionManager> localHistory_;
    std::unique_ptr<ParakeetTranscriptionService> parakeet_;
    std::unique_ptr<Qwen3ASRService> qwen3_;
    std::unique_ptr<LocalModelChoice> localModels_;
    std::unique_ptr<WhisperService> whisper_;
    std::unique_ptr<LocalTranscriptionCoordinator> localCoordinator_;
    std::unique_ptr<UnifiedModelManager> modelManager_;
    std::unique_ptr<ModelDownloader> downloader_;
    std::unique_ptr<LocalTranscriptionInitializer> initializer_;
    std::unique_ptr<VoiceActivityDetector> voiceActivity_;
    std::unique_ptr<FFmpegService> ffmpeg_;
    std::unique_ptr<DiarizationService> diarization_;
    // capture
    std::unique_ptr<AudioDeviceManager> audioDeviceManager_;
    std::unique_ptr<PermissionService> permissions_;
    std::unique_ptr<SoundEffectService> soundEffects_;
    std::unique_ptr<KeyboardShortcutService> shortcuts_;
    std::unique_ptr<LocalAudioLevelMonitor> levelMonitor_;
    std::unique_ptr<UnifiedRecordingCoordinator> recordingCoordinator_;
    std::unique_ptr<UnifiedRecordingIndicatorWindow> indicator_;
    // application
    std::unique_ptr<AuthService> auth_;
    std::unique_ptr<OnboardingManager> onboarding_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<LaunchAtLoginService> launchAtLogin_;
    std::unique_ptr<DesktopApplications> desktopApplications_;
    std::unique_ptr<ContextManager> modeContext_;
    std::unique_ptr<ModeSelectionCoordinator> modeSelection_;
    std::unique_ptr<ModeProcessingService> modeProcessing_;
    std::unique_ptr<AppIconService> appIcons_;
    std::unique_ptr<FaviconService> favicons_;
    std::unique_ptr<PerplexityService> search_;
    std::unique_ptr<VoiceCommands> voiceCommands_;
};
