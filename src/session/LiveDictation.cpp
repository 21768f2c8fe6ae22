#include "session/LiveDictation.h"

#include "capture/AudioDeviceManager.h"
#include "capture/AudioRecorderService.h"
#include "capture/ClipboardService.h"
#include "capture/KeyboardShortcutService.h"
#include "capture/PermissionService.h"
#include "capture/SoundEffectService.h"
#include "capture/TranscriptionService.h"
#include "capture/UnifiedRecordingCoordinator.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "cloud/CloudTranscriptionService.h"
#include "commands/VoiceCommands.h"
#include "core/OldLoggingService.h"
#include "models/ModelCatalogueStore.h"
#include "models/UnifiedModelManager.h"
#include "modes/ModeProcessingService.h"
#include "onboarding/OnboardingManager.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplication.h"
#include "platform/KeyEventPoster.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/SystemWakeNotifier.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "session/AppCoordinator.h"
#include "session/ClipboardTextDelivery.h"
#include "session/DesktopDictationFeedback.h"
#include "session/LiveDictationEngines.h"
#include "session/LiveDictationRecorder.h"
#include "session/ShortcutDictationHotkeys.h"
#include "settings/SettingsManager.h"
#include "tools/DictionaryManager.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/WhisperService.h"

#include <QTimer>

namespace {

// The services behind one coordinator; they go with it.
struct Services : QObject {
    SettingsManager settings{UserDefaults::shared()};
    AudioRecorderService recorder{settings, AudioRecorderService::desktopEnvironment(
                                                PermissionService::shared(), AudioDeviceManager::shared(),
                                                OldLoggingService::shared(), SystemWakeNotifier::shared())};
    ClipboardService clipboard{settings,
                               {Pasteboard::shared(), KeyEventPoster::shared(),
                                FrontmostApplication::shared(), Accessibility::shared(),
                                UserDefaults::shared(), Clock::system(), NotificationCenter::shared()}};
    TranscriptionService selection{{Accessibility::shared(), Pasteboard::shared(), KeyEventPoster::shared(),
                                    FrontmostApplication::shared(), Clock::system()}};
    LiveDictationRecorder dictationRecorder{recorder};
    DesktopDictationFeedback feedback{UnifiedRecordingIndicatorWindow::shared(),
                                      UnifiedRecordingCoordinator::shared(), SoundEffectService::shared()};
    ClipboardTextDelivery delivery{clipboard, selection};
    ShortcutDictationHotkeys hotkeys{KeyboardShortcutService::shared()};
    LiveDictationEngines engines{{UnifiedModelManager::shared(),
                                  LocalTranscriptionCoordinator::shared(),
                                  WhisperService::shared(),
                                  KeychainManager::shared(),
                                  UserDefaults::shared(),
                                  {WhisperService::shared(), CloudTranscriptionService::shared(),
                                   ModelCatalogueStore::shared(), DictionaryManager::shared()}}};
};

// Asks for what is missing; a refused permission is not reported here.
void checkPermissions(ClipboardService& clipboard) {
    PermissionService& permissions = PermissionService::shared();
    if (!permissions.refreshMicrophonePermission())
        permissions.requestMicrophonePermission();
    if (permissions.refreshAccessibilityPermission())
        return;
    permissions.requestAccessibilityPermission([&clipboard](bool granted) {
        if (!granted)
            clipboard.requestAccessibilityAccess();
    });
}

} // namespace

std::unique_ptr<AppCoordinator> LiveDictation::makeCoordinator() {
    auto* owned = new Services;
    Services& services = *owned;
    auto coordinator = std::make_unique<AppCoordinator>(
        AppCoordinator::Services{services.dictationRecorder, services.feedback, services.delivery,
                                 services.engines, &services.hotkeys, &ModeProcessingService::shared(),
                                 &VoiceCommands::shared()},
        Clock::system(), UserDefaults::shared());
    owned->setParent(coordinator.get());
    // The welcome flow asks for the permissions itself.
    if (OnboardingManager::shared().hasCompletedOnboarding())
        QTimer::singleShot(permissionCheckDelayMs, coordinator.get(),
                           [&services] { checkPermissions(services.clipboard); });
    return coordinator;
}
