/*
 * Builds the whole dictation in one step and ties its lifetime to the coordinator it returns.
 * Parts creates the settings, recorder, clipboard, feedback, hotkey and engine objects out of the
 * long-lived services, and the AppCoordinator receives references to them. Parts then becomes a
 * QObject child of that coordinator, so destroying the coordinator frees everything built here. If
 * onboarding is complete, a delayed single shot asks for missing permissions through the same
 * clipboard object.
 */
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

// The parts behind one coordinator; they go with it.
struct Parts : QObject {
    // Members are initialised in the order they are declared below, whatever the order of this
    // list. That matters because several of them take a reference to an earlier one.
    explicit Parts(const LiveDictation::Services& services)
        : settings(services.defaults),
          recorder(settings, AudioRecorderService::desktopEnvironment(
                                 services.permissions, services.audioDevices, services.log, services.wake)),
          clipboard(settings, {services.pasteboard, services.keys, services.frontmost, services.accessibility,
                               services.defaults, services.clock, services.notifications}),
          selection({services.accessibility, services.pasteboard, services.keys, services.frontmost,
                     services.clock}),
          feedback(services.indicator, services.recordingCoordinator, services.soundEffects),
          delivery(clipboard, selection), hotkeys(services.shortcuts),
          engines({services.models,
                   services.local,
                   services.history,
                   services.whisper,
                   services.keychain,
                   services.defaults,
                   {services.whisper, services.cloud, services.catalogue, services.dictionary},
                   services.localModels}) {}

    // Must stay ahead of recorder and clipboard, which are constructed from it. Likewise recorder
    // has to precede dictationRecorder, and clipboard and selection have to precede delivery.
    // Destruction runs in reverse, so each user goes before what it refers to.
    SettingsManager settings;
    AudioRecorderService recorder;
    ClipboardService clipboard;
    TranscriptionService selection;
    LiveDictationRecorder dictationRecorder{recorder};
    DesktopDictationFeedback feedback;
    ClipboardTextDelivery delivery;
    ShortcutDictationHotkeys hotkeys;
    LiveDictationEngines engines;
};

// Asks for what is missing; a refused permission is not reported here.
void checkPermissions(PermissionService& permissions, ClipboardService& clipboard) {
    // The microphone request does not hold up the accessibility check, so both requests can be
    // started in one call.
    if (!permissions.refreshMicrophonePermission())
        permissions.requestMicrophonePermission();
    if (permissions.refreshAccessibilityPermission())
        return;
    // The clipboard's own access request is the second attempt, made only after this one comes
    // back refused.
    permissions.requestAccessibilityPermission([&clipboard](bool granted) {
        if (!granted)
            clipboard.requestAccessibilityAccess();
    });
}

} // namespace

std::unique_ptr<AppCoordinator> LiveDictation::makeCoordinator(const Services& services) {
    // Created before the coordinator, which needs the references, and therefore without a parent
    // at first.
    auto* owned = new Parts(services);
    Parts& parts = *owned;
    auto coordinator = std::make_unique<AppCoordinator>(
        AppCoordinator::Services{parts.dictationRecorder, parts.feedback, parts.delivery, parts.engines,
                                 &parts.hotkeys, &services.modes, &services.commands, &services.toolSettings},
        services.clock, services.defaults);
    // QObject deletes its children in its base destructor, after AppCoordinator's own destructor
    // body and members are done. The references handed over above therefore stay valid until the
    // coordinator has finished with them.
    owned->setParent(coordinator.get());
    // The welcome flow asks for the permissions itself.
    if (services.onboarding.hasCompletedOnboarding())
        QTimer::singleShot(permissionCheckDelayMs, coordinator.get(),
                           [&parts, &permissions = services.permissions] {
                               // The coordinator is the timer's context, so destroying it within
                               // the 500 ms drops this call and parts is not touched afterwards.
                               // The permission service is captured by itself because the Services
                               // struct passed in may be gone by then.
                               checkPermissions(permissions, parts.clipboard);
                           });
    return coordinator;
}
