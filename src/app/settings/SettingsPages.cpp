#include "app/settings/SettingsPages.h"

#include "app/LaunchAtLoginService.h"
#include "app/UpdateManager.h"
#include "app/settings/LocalSettingsView.h"
#include "app/settings/PreferencesSettingsView.h"
#include "app/settings/PrivacyStorageSettingsView.h"
#include "app/settings/UpdatesSettingsView.h"
#include "capture/AudioDeviceManager.h"
#include "capture/PermissionService.h"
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

SettingsPageFactories factories(const Shell& shell) {
    SettingsPageFactories pages;
    pages.insert(SettingsTab::settings, [](QWidget* parent) {
        return new LocalSettingsView(
            LocalSettingsView::Services{UserDefaults::shared(), SettingsRowStore::shared(),
                                        AudioDeviceManager::shared(), UnifiedModelManager::shared()},
            parent);
    });
    pages.insert(SettingsTab::preferences, [shell](QWidget* parent) {
        return new PreferencesSettingsView(PreferencesSettingsView::Services{UserDefaults::shared(),
                                                                             HotkeyRegistrar::shared(),
                                                                             shell.applyDockIconVisibility},
                                           parent);
    });
    pages.insert(SettingsTab::privacyStorage, [](QWidget* parent) {
        return new PrivacyStorageSettingsView(
            PrivacyStorageSettingsView::Services{
                UserDefaults::shared(), PermissionService::shared(), LaunchAtLoginService::shared(),
                [](bool toSynced) {
                    return KeychainManager::shared().run(
                        [toSynced](KeychainManager& keychain) { return keychain.migrateVault(toSynced); });
                },
                StorageUsageCache::shared(), UsageStatsSetting::shared(),
                [](bool microphone) {
                    return DesktopSettings::open(microphone ? DesktopSettings::Pane::microphone
                                                            : DesktopSettings::Pane::accessibility);
                }},
            parent);
    });
    pages.insert(SettingsTab::providers, [](QWidget* parent) {
        auto chat = std::make_shared<OpenAIService>(KeychainManager::shared(), UserDefaults::shared());
        auto probe = std::make_shared<ProviderKeyChecker>(*chat);
        QList<std::pair<QString, QString>> models;
        for (const LLMModelDefinition& model : UnifiedModelRegistry::llmModels(ProviderType::openAI))
            models.append({model.id, model.displayName});
        return new ProviderSettingsView(
            ProviderServices{KeychainManager::shared(), UserDefaults::shared(), NotificationCenter::shared(),
                             Workspace::shared(),
                             [chat, probe](ProviderType provider, const QString& key) {
                                 return probe->check(provider, key);
                             },
                             models},
            parent);
    });
    pages.insert(SettingsTab::updates, [](QWidget* parent) {
        return new UpdatesSettingsView(
            UpdatesSettingsView::Services{UpdateManager::shared(), Workspace::shared()}, parent);
    });
    pages.insert(SettingsTab::models, [](QWidget* parent) {
        Qwen3Control qwen3{[] {
                               return Qwen3ASRService::shared().loadModel().then(
                                   [](const SpeechEngine::LoadResult& loaded) {
                                       return loaded ? std::optional<QString>()
                                                     : std::optional<QString>(loaded.error().description());
                                   });
                           },
                           [] { return Qwen3ASRService::shared().activeDownloadProgress(); },
                           [] { Qwen3ASRService::shared().deleteModel(); }};
        return new ModelManagementView(
            ModelPageServices{
                UnifiedModelManager::shared(),
                std::make_shared<DownloaderModelDownloads>(ModelDownloader::shared(), std::move(qwen3)),
                ModelCatalogueStore::shared(), KeychainManager::shared(), UserDefaults::shared(),
                NotificationCenter::shared(), Clock::system(),
                [] { return ModelSources::shared().modelsDirectory(); },
                [] { return Qwen3Recognizer::cacheFolders().value(0); }},
            parent);
    });
    // Opened only when another screen asks for them; each visit edits the shared lists afresh.
    pages.insert(SettingsTab::vocabulary, [](QWidget* parent) {
        return new VocabularyReplacementsView(parent, WordLists::snippets());
    });
    pages.insert(SettingsTab::dictionary,
                 [](QWidget* parent) { return new DictionaryView(parent, WordLists::dictionary()); });
    return pages;
}

SettingsView* makeSettingsView(const Shell& shell, QWidget* parent) {
    auto* view = new SettingsView(UserDefaults::shared(), factories(shell), parent);
    // Leaving the Settings tab discards the screen; coming back opens it anew.
    view->setProperty("rebuildOnReturn", true);
    return view;
}

} // namespace SettingsPages
