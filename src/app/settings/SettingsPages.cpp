/*
 * Builds the map from settings tab to page factory and hands it to a new SettingsView. Each
 * factory is a lambda that runs only when the view wants that page, so a page and its helper
 * objects come into being on demand, under the parent the view passes in. The lambdas hold the
 * services by reference and the shell by value, so the services must outlive the view while the
 * Shell struct may be a temporary. The providers and models factories also assemble adapters that
 * turn service calls into the plain functions their pages take.
 */
#include "app/settings/SettingsPages.h"

#include "app/AppServices.h"
#include "app/LaunchAtLoginService.h"
#include "app/UpdateManager.h"
#include "app/settings/LocalSettingsView.h"
#include "app/settings/PreferencesSettingsView.h"
#include "app/settings/PrivacyStorageSettingsView.h"
#include "app/settings/UpdatesSettingsView.h"
#include "capture/AudioDeviceManager.h"
#include "capture/PermissionService.h"
#include "cloud/HttpSession.h"
#include "cloud/OpenAIService.h"
#include "cloud/ProviderKeyChecker.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelDownloader.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "models/views/ModelDownloads.h"
#include "models/views/ModelManagementView.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderSettingsView.h"
#include "settings/SettingsRowStore.h"
#include "settings/StorageUsageCache.h"
#include "settings/UsageStatsSetting.h"
#include "tools/WordListViews.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/Qwen3Recognizer.h"

namespace SettingsPages {

// The keys double as the list of pages that exist: SettingsView enables a sidebar row only for a
// tab found here, and its selectTab ignores a tab that is absent.
SettingsPageFactories factories(const AppServices& services, const Shell& shell) {
    SettingsPageFactories pages;
    pages.insert(SettingsTab::settings, [&services](QWidget* parent) {
        return new LocalSettingsView(LocalSettingsView::Services{services.defaults(), services.settingsRow(),
                                                                 services.audioDeviceManager(),
                                                                 services.modelManager()},
                                     parent);
    });
    // The shell is copied into the lambda because the parameter may be gone by the time the page
    // is first opened.
    pages.insert(SettingsTab::preferences, [&services, shell](QWidget* parent) {
        return new PreferencesSettingsView(
            PreferencesSettingsView::Services{services.defaults(), services.hotkeys(), services.pasteboard(),
                                              shell.applyDockIconVisibility},
            parent);
    });
    pages.insert(SettingsTab::privacyStorage, [&services](QWidget* parent) {
        return new PrivacyStorageSettingsView(
            PrivacyStorageSettingsView::Services{
                services.defaults(), services.permissions(), services.launchAtLogin(),
                [&keychain = services.keychain()](bool toSynced) {
                    // The inner parameter hides the captured keychain, so the migration runs on
                    // the manager that run passes in. toSynced is copied so that the callback does
                    // not depend on the frame of the outer call.
                    return keychain.run(
                        [toSynced](KeychainManager& keychain) { return keychain.migrateVault(toSynced); });
                },
                services.storageUsage(), services.usageStats(),
                [](bool microphone) {
                    // The flag picks one of two panes: true opens the microphone pane, false the
                    // accessibility pane.
                    return DesktopSettings::open(microphone ? DesktopSettings::Pane::microphone
                                                            : DesktopSettings::Pane::accessibility);
                }},
            parent);
    });
    pages.insert(SettingsTab::providers, [&services](QWidget* parent) {
        auto chat =
            std::make_shared<OpenAIService>(services.keychain(), services.defaults(), services.http());
        // The checker is built on *chat without taking a share of it. The callback below therefore
        // captures both pointers, which keeps the chat service alive as long as the check can be
        // called.
        auto probe = std::make_shared<ProviderKeyChecker>(*chat, services.http());
        // Only the OpenAI models are listed, as pairs of id and display name, read afresh each
        // time the page is built.
        QList<std::pair<QString, QString>> models;
        for (const LLMModelDefinition& model : UnifiedModelRegistry::llmModels(ProviderType::openAI))
            models.append({model.id, model.displayName});
        return new ProviderSettingsView(
            ProviderServices{services.keychain(), services.defaults(), services.notifications(),
                             services.workspace(),
                             [chat, probe](ProviderType provider, const QString& key) {
                                 return probe->check(provider, key);
                             },
                             models},
            parent);
    });
    pages.insert(SettingsTab::updates, [&services](QWidget* parent) {
        return new UpdatesSettingsView(
            UpdatesSettingsView::Services{services.updates(), services.workspace()}, parent);
    });
    pages.insert(SettingsTab::models, [&services](QWidget* parent) {
        Qwen3ASRService& qwen = services.qwen3();
        // The load result is turned round for the page: success becomes an empty optional and
        // failure becomes the error's description, so a value here means that loading failed.
        Qwen3Control qwen3{[&qwen] {
                               return qwen.loadModel().then([](const SpeechEngine::LoadResult& loaded) {
                                   return loaded ? std::optional<QString>()
                                                 : std::optional<QString>(loaded.error().description());
                               });
                           },
                           [&qwen] { return qwen.activeDownloadProgress(); },
                           [&qwen] { qwen.deleteModel(); }};
        // Both folders are passed as functions, so they are looked up when the page asks and not
        // fixed when it is made. value(0) yields a default value when there are no cache folders,
        // where indexing would be invalid.
        return new ModelManagementView(
            ModelPageServices{
                services.modelManager(),
                std::make_shared<DownloaderModelDownloads>(services.downloader(), std::move(qwen3)),
                services.modelCatalogue(), services.keychain(), services.defaults(), services.notifications(),
                Clock::system(), [&sources = services.modelSources()] { return sources.modelsDirectory(); },
                [] { return Qwen3Recognizer::cacheFolders().value(0); }},
            parent);
    });
    // Opened only when another screen asks for them; each visit edits the shared lists afresh.
    pages.insert(SettingsTab::vocabulary, [&services](QWidget* parent) {
        return new VocabularyReplacementsView(parent, services.snippetList());
    });
    pages.insert(SettingsTab::dictionary, [&services](QWidget* parent) {
        return new DictionaryView(parent, services.dictionaryList());
    });
    return pages;
}

// The returned view keeps using services through its factories each time a page is chosen, not
// just during this call. The parent owns the view; with a null parent the caller does.
SettingsView* makeSettingsView(const AppServices& services, const Shell& shell, QWidget* parent) {
    auto* view = new SettingsView(services.defaults(), factories(services, shell), parent);
    // Leaving the Settings tab discards the screen; coming back opens it anew.
    view->setProperty("rebuildOnReturn", true);
    return view;
}

} // namespace SettingsPages
