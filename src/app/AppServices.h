/*
 * Declares the single owner of the program's services, its layers and the accessors that hand the
 * services out. Construction fills the members from top to bottom as far as the requested layer,
 * and the accessors then lend references without passing on ownership. They go through one shared
 * check that ends the program with the accessor's name when the service is null. The order of the
 * members is part of the behaviour: C++ destroys them from the bottom up, so a service must be
 * declared below those it refers to.
 */
#pragma once

#include "platform/DesktopPlatform.h"
#include "platform/SharedInstance.h"
#include "session/LiveDictation.h"

#include <functional>
#include <memory>

// Forward declarations are enough because this header handles the services only through references
// and owning pointers. Code that calls a service obtained here must include that service's own
// header.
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
// The failure appears only in the signature of the retry callback, and the two records below only
// as template arguments, so none needs its full definition here.
struct DatabaseOpenFailure;
struct DictionaryWord;
struct VocabularyReplacement;
template <typename T> class SharedRecordList;

// The owner of every long-lived service. It makes them once, in layer order, each from what the layers
// below it made, hands each its users through their constructors (registering the few facilities reached
// through X::shared(), named in ARCHITECTURE.md), and destroys them in reverse order (the members below,
// bottom up) before the application object goes. Nothing makes itself on first
// use and nothing is leaked, so what runs at exit no longer depends on which service happened to be
// touched first.
//
// Tests make the same owner with doubles of the desktop and may stop at a lower layer; every layer above
// it stays unmade, and reaching one of its services stops the test with the service's name.
class AppServices {
public:
    // In order of creation.
    enum class Layer {
        // The constructor compares these values with >=, so their order decides what gets built. A
        // new layer belongs between the layers it uses and those that use it.
        platform, // the desktop, preferences, notifications, the log
        // Also the stores over that database: history, activity, model catalogue, mode override,
        // settings row and modes.
        storage,  // the database
        features, // storage settings, provider keys, dictionary and tool settings, the cloud clients, tags,
                  // notes
        engines,  // models, history and transcription
        capture,  // microphone, hotkeys, cues and the recording indicator
        // Also desktop applications, mode selection and processing, icons, web search and the
        // voice commands.
        all,      // the account session, onboarding and updates
    };

    // Asked while the database cannot be opened for a reason that may pass: true to try again, false to
    // give up; nothing above the storage layer is made then.
    using DatabaseRetry = std::function<bool(const DatabaseOpenFailure&)>;

    // Without a platform, the real desktop's parts are made.
    explicit AppServices(Layer upTo = Layer::all, std::unique_ptr<DesktopPlatform> platform = nullptr,
                         DatabaseRetry retryDatabase = {});
    // Defined in the source file, where the service types are complete; std::unique_ptr cannot
    // delete a type that is only forward declared.
    ~AppServices();
    // Services hold references to one another, so a second owner of the same set would make no
    // sense. Deleting the copies also leaves the class without move operations, so the owner stays
    // at one address for life.
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The accessors are const yet return services that can be changed, since a const owner only
    // fixes which objects it holds. The string has to match the accessor's name, because it is
    // what the fatal message prints.
    UserDefaults& defaults() const { return made(defaults_, "defaults"); }
    NotificationCenter& notifications() const { return made(notifications_, "notifications"); }
    // Raw storage for secrets from the platform layer. Provider keys go through keychain(), which
    // is built over this and needs the features layer.
    SecretStore& secretStore() const { return made(secrets_, "secretStore"); }
    HotkeyRegistrar& hotkeys() const { return made(hotkeys_, "hotkeys"); }
    Pasteboard& pasteboard() const { return made(pasteboard_, "pasteboard"); }
    // Works even after the user gave up on the database, as the manager itself is kept; the stores
    // over it are not made in that case.
    DatabaseManager& database() const { return made(database_, "database"); }
    KeychainManager& keychain() const { return made(keychain_, "keychain"); }
    HttpSession& http() const { return made(http_, "http"); }
    // Needs Layer::all, although it stands among accessors that work from lower layers.
    AuthService& auth() const { return made(auth_, "auth"); }
    OldLoggingService& log() const { return made(log_, "log"); }
    SoundPlayer& sound() const { return made(sound_, "sound"); }
    Workspace& workspace() const { return made(workspace_, "workspace"); }
    Accessibility& accessibility() const { return made(accessibility_, "accessibility"); }
    FrontmostApplication& frontmost() const { return made(frontmost_, "frontmost"); }
    KeyEventPoster& keys() const { return made(keys_, "keys"); }
    // The desktop's own list, from the platform layer; audioDeviceManager() combines it with the
    // preferences.
    AudioDeviceList& audioDevices() const { return made(audioDevices_, "audioDevices"); }
    Updater& updater() const { return made(updater_, "updater"); }
    SystemWakeNotifier& wake() const { return made(wake_, "wake"); }
    DesktopNotifications& desktopNotifications() const {
        return made(desktopNotifications_, "desktopNotifications");
    }
    NotificationBridge& notificationBridge() const { return made(notificationBridge_, "notificationBridge"); }
    // From here to modes() the accessors need the storage layer with an opened or at least not
    // abandoned database. This one returns the database store, while localHistory() returns the
    // manager built on top of it.
    HistoryStore& history() const { return made(history_, "history"); }
    ActivityManager& activity() const { return made(activity_, "activity"); }
    // The stored catalogue. modelManager() is built over it and adds keys, preferences and model
    // sources.
    ModelCatalogueStore& modelCatalogue() const { return made(modelCatalogue_, "modelCatalogue"); }
    ModeOverrideStore& modeOverride() const { return made(modeOverride_, "modeOverride"); }
    SettingsRowStore& settingsRow() const { return made(settingsRow_, "settingsRow"); }
    // Returns the modes' database, not the service that applies a mode to text; that one is
    // modeProcessing().
    ModeDatabase& modes() const { return made(modes_, "modes"); }
    // From here to tasks() the accessors need the features layer.
    LocalStorageManager& localStorage() const { return made(localStorage_, "localStorage"); }
    DictionaryManager& dictionary() const { return made(dictionary_, "dictionary"); }
    // Backed by the database, in contrast to toolSwitches(), which is backed by the preferences.
    ToolSettingsManager& toolSettings() const { return made(toolSettings_, "toolSettings"); }
    APIService& api() const { return made(api_, "api"); }
    CloudTranscriptionService& cloudTranscription() const {
        return made(cloudTranscription_, "cloudTranscription");
    }
    DeviceUsageReporter& usageReporter() const { return made(usageReporter_, "usageReporter"); }
    AnalyticsSyncService& analytics() const { return made(analytics_, "analytics"); }
    TagsManager& tags() const { return made(tags_, "tags"); }
    StorageUsageCache& storageUsage() const { return made(storageUsage_, "storageUsage"); }
    UsageStatsSetting& usageStats() const { return made(usageStats_, "usageStats"); }
    // Returns the concrete chat client that the tasks API and the voice commands share.
    OpenAIService& chat() const { return made(chat_, "chat"); }
    TasksAPI& tasksAPI() const { return made(tasksAPI_, "tasksAPI"); }
    ToolSettingsStore& toolSwitches() const { return made(toolSwitches_, "toolSwitches"); }
    // A list made from the preferences, separate from the manager that dictionary() returns.
    SharedRecordList<DictionaryWord>& dictionaryList() const {
        return made(dictionaryList_, "dictionaryList");
    }
    SharedRecordList<VocabularyReplacement>& snippetList() const { return made(snippetList_, "snippetList"); }
    FilesManager& files() const { return made(files_, "files"); }
    ProjectIndexer& projectIndexer() const { return made(projectIndexer_, "projectIndexer"); }
    NotesManager& notes() const { return made(notes_, "notes"); }
    TasksManager& tasks() const { return made(tasks_, "tasks"); }
    // From here to diarization() the accessors need the engines layer.
    ModelSources& modelSources() const { return made(modelSources_, "modelSources"); }
    ModelBundleManager& modelBundles() const { return made(modelBundles_, "modelBundles"); }
    LocalTranscriptionManager& localHistory() const { return made(localHistory_, "localHistory"); }
    LocalModelChoice& localModels() const { return made(localModels_, "localModels"); }
    ParakeetTranscriptionService& parakeet() const { return made(parakeet_, "parakeet"); }
    Qwen3ASRService& qwen3() const { return made(qwen3_, "qwen3"); }
    WhisperService& whisper() const { return made(whisper_, "whisper"); }
    LocalTranscriptionCoordinator& localCoordinator() const {
        return made(localCoordinator_, "localCoordinator");
    }
    UnifiedModelManager& modelManager() const { return made(modelManager_, "modelManager"); }
    ModelDownloader& downloader() const { return made(downloader_, "downloader"); }
    LocalTranscriptionInitializer& initializer() const { return made(initializer_, "initializer"); }
    VoiceActivityDetector& voiceActivity() const { return made(voiceActivity_, "voiceActivity"); }
    FFmpegService& ffmpeg() const { return made(ffmpeg_, "ffmpeg"); }
    DiarizationService& diarization() const { return made(diarization_, "diarization"); }
    // From here to indicator() the accessors need the capture layer.
    AudioDeviceManager& audioDeviceManager() const { return made(audioDeviceManager_, "audioDeviceManager"); }
    PermissionService& permissions() const { return made(permissions_, "permissions"); }
    SoundEffectService& soundEffects() const { return made(soundEffects_, "soundEffects"); }
    KeyboardShortcutService& shortcuts() const { return made(shortcuts_, "shortcuts"); }
    LocalAudioLevelMonitor& levelMonitor() const { return made(levelMonitor_, "levelMonitor"); }
    UnifiedRecordingCoordinator& recordingCoordinator() const {
        return made(recordingCoordinator_, "recordingCoordinator");
    }
    UnifiedRecordingIndicatorWindow& indicator() const { return made(indicator_, "indicator"); }
    // From here to voiceCommands() the accessors need Layer::all.
    OnboardingManager& onboarding() const { return made(onboarding_, "onboarding"); }
    UpdateManager& updates() const { return made(updates_, "updates"); }
    LaunchAtLoginService& launchAtLogin() const { return made(launchAtLogin_, "launchAtLogin"); }
    DesktopApplications& desktopApplications() const {
        return made(desktopApplications_, "desktopApplications");
    }
    ContextManager& modeContext() const { return made(modeContext_, "modeContext"); }
    ModeSelectionCoordinator& modeSelection() const { return made(modeSelection_, "modeSelection"); }
    ModeProcessingService& modeProcessing() const { return made(modeProcessing_, "modeProcessing"); }
    AppIconService& appIcons() const { return made(appIcons_, "appIcons"); }
    FaviconService& favicons() const { return made(favicons_, "favicons"); }
    PerplexityService& search() const { return made(search_, "search"); }
    VoiceCommands& voiceCommands() const { return made(voiceCommands_, "voiceCommands"); }
    // What the dictation uses, all of it made by this owner.
    LiveDictation::Services dictationServices() const;
    // The user gave up on a database that could not be opened; the program should end.
    bool databaseGivenUp() const { return databaseGivenUp_; }

private:
    // A template, so that one check serves std::unique_ptr and Owned alike. The return type is
    // taken from the dereference, which yields a reference to the service rather than a copy.
    template <typename Pointer>
    static auto made(const Pointer& service, const char* name) -> decltype(*service) {
        // With an owner built to Layer::storage, keychain() finds a null pointer and the program
        // ends with "AppServices::keychain() used, but its layer was not made". The same happens
        // for stores skipped after giving up on the database.
        if (!service)
            qFatal("AppServices::%s() used, but its layer was not made", name);
        // Reached only with a service present, because qFatal does not return.
        return *service;
    }

    // The make functions are called by the constructor, once each and in this order. They
    // dereference members of earlier steps without checking, so none may be called out of turn.
    void makePlatform(DesktopPlatform& platform);
    // The callback is needed only during construction and is not kept.
    void makeStorage(const DatabaseRetry& retryDatabase);
    void makeFeatures();
    void makeEngines();
    void makeCapture();
    void makeApplication();
    // Called at the end of makeApplication() rather than by the constructor, so it belongs to
    // Layer::all.
    void makeVoiceCommands();

    // Declared first and so destroyed last: the desktop parts it made are gone before it goes.
    std::unique_ptr<DesktopPlatform> platform_;
    // Set only when the retry callback answers false; a failed opening without a callback leaves
    // it false.
    bool databaseGivenUp_ = false;

    // platform
    Owned<UserDefaults> defaults_;
    Owned<NotificationCenter> notifications_;
    std::unique_ptr<OldLoggingService> log_;
    // The destructor calls this one while waiting for background work, so it has to be alive until
    // the pool is idle.
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<SoundPlayer> sound_;
    std::unique_ptr<Pasteboard> pasteboard_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<FrontmostApplication> frontmost_;
    std::unique_ptr<HotkeyRegistrar> hotkeys_;
    std::unique_ptr<KeyEventPoster> keys_;
    // Below the frontmost application and the key poster, since it is built with references to
    // both.
    std::unique_ptr<Accessibility> accessibility_;
    std::unique_ptr<AudioDeviceList> audioDevices_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<SystemWakeNotifier> wake_;
    std::unique_ptr<DesktopNotifications> desktopNotifications_;
    // Refers to both notification services and the log, and therefore goes before them.
    std::unique_ptr<NotificationBridge> notificationBridge_;
    // storage
    std::unique_ptr<DatabaseManager> database_;
    // This and the other stores refer to the database declared above, which must close after they
    // are gone.
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<ActivityManager> activity_;
    std::unique_ptr<ModelCatalogueStore> modelCatalogue_;
    std::unique_ptr<ModeOverrideStore> modeOverride_;
    std::unique_ptr<SettingsRowStore> settingsRow_;
    std::unique_ptr<ModeDatabase> modes_;
    // features: storage settings, providers, tools, cloud
    std::unique_ptr<LocalStorageManager> localStorage_;
    // Built over the secret store; the cloud clients, the catalogue and the account session below
    // all take it.
    std::unique_ptr<KeychainManager> keychain_;
    std::unique_ptr<DictionaryManager> dictionary_;
    std::unique_ptr<ToolSettingsManager> toolSettings_;
    // One session serves transcription, usage reports, analytics and chat, and later the favicons
    // and web search, so it stands above all of them.
    std::unique_ptr<HttpSession> http_;
    std::unique_ptr<APIService> api_;
    std::unique_ptr<CloudTranscriptionService> cloudTranscription_;
    std::unique_ptr<DeviceUsageReporter> usageReporter_;
    // Below the usage reporter it refers to.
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
    // Reports its totals to the activity manager through a callback, which is sound because that
    // manager is declared further up.
    std::unique_ptr<TasksManager> tasks_;
    // engines: the speech engines come before the front that calls them, the front before the
    // coordinator and the catalogue that drive it
    std::unique_ptr<ModelSources> modelSources_;
    std::unique_ptr<ModelBundleManager> modelBundles_;
    // Wired to the usage reporter, activity and analytics, which are all declared above and
    // outlive it.
    std::unique_ptr<LocalTranscriptionManager> localHistory_;
    std::unique_ptr<ParakeetTranscriptionService> parakeet_;
    std::unique_ptr<Qwen3ASRService> qwen3_;
    std::unique_ptr<LocalModelChoice> localModels_;
    std::unique_ptr<WhisperService> whisper_;
    std::unique_ptr<LocalTranscriptionCoordinator> localCoordinator_;
    // Destroyed before the coordinator it drives. The coordinator would then be left with a
    // selection that leads to a dead catalogue, which is why the destructor clears that selection
    // first.
    std::unique_ptr<UnifiedModelManager> modelManager_;
    std::unique_ptr<ModelDownloader> downloader_;
    std::unique_ptr<LocalTranscriptionInitializer> initializer_;
    // Also used by the mode selection in the last layer.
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
    // Depends on the shortcuts and the level monitor, so it is the first of the capture group to
    // go.
    std::unique_ptr<UnifiedRecordingIndicatorWindow> indicator_;
    // application
    std::unique_ptr<AuthService> auth_;
    // Its checks hold references to the permissions, storage, model sources and catalogue, so it
    // may not be moved above any of them.
    std::unique_ptr<OnboardingManager> onboarding_;
    std::unique_ptr<UpdateManager> updates_;
    std::unique_ptr<LaunchAtLoginService> launchAtLogin_;
    // Shared by the mode context and the app icons below.
    std::unique_ptr<DesktopApplications> desktopApplications_;
    std::unique_ptr<ContextManager> modeContext_;
    std::unique_ptr<ModeSelectionCoordinator> modeSelection_;
    // Keeps a reference to the mode selection, hence the order of these two.
    std::unique_ptr<ModeProcessingService> modeProcessing_;
    std::unique_ptr<AppIconService> appIcons_;
    std::unique_ptr<FaviconService> favicons_;
    std::unique_ptr<PerplexityService> search_;
    // Last because its callbacks reach search, modes, tasks, chat and notes. Being destroyed
    // first, it cannot call into a service that is already gone.
    std::unique_ptr<VoiceCommands> voiceCommands_;
};
