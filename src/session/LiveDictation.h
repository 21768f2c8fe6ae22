#pragma once

#include <memory>

class Accessibility;
class AppCoordinator;
class AudioDeviceManager;
class Clock;
class CloudTranscriptionService;
class DictionaryManager;
class FrontmostApplication;
class KeyEventPoster;
class KeyboardShortcutService;
class KeychainManager;
class LocalModelChoice;
class LocalTranscriptionCoordinator;
class LocalTranscriptionManager;
class ModeProcessingService;
class ModelCatalogueStore;
class NotificationCenter;
class OldLoggingService;
class Pasteboard;
class OnboardingManager;
class PermissionService;
class SoundEffectService;
class SystemWakeNotifier;
class ToolSettingsManager;
class UnifiedModelManager;
class UnifiedRecordingCoordinator;
class UnifiedRecordingIndicatorWindow;
class UserDefaults;
class VoiceCommands;
class WhisperService;

// The dictation on this desktop: the coordinator wired to the microphone recorder, the clipboard and
// synthetic keys, the recording indicator and cues, the global hotkeys and the speech engines. The services
// belong to the coordinator, and the coordinator to the caller (the application shell).
class LiveDictation {
public:
    // The long-lived services the dictation uses; they outlive the coordinator.
    struct Services {
        UserDefaults& defaults;
        Clock& clock;
        UnifiedRecordingIndicatorWindow& indicator;
        UnifiedRecordingCoordinator& recordingCoordinator;
        SoundEffectService& soundEffects;
        KeyboardShortcutService& shortcuts;
        PermissionService& permissions;
        OnboardingManager& onboarding;
        UnifiedModelManager& models;
        LocalTranscriptionCoordinator& local;
        LocalTranscriptionManager& history;
        WhisperService& whisper;
        KeychainManager& keychain;
        CloudTranscriptionService& cloud;
        ModelCatalogueStore& catalogue;
        DictionaryManager& dictionary;
        ToolSettingsManager& toolSettings;
        ModeProcessingService& modes;
        VoiceCommands& commands;
        AudioDeviceManager& audioDevices;
        OldLoggingService& log;
        SystemWakeNotifier& wake;
        Pasteboard& pasteboard;
        KeyEventPoster& keys;
        FrontmostApplication& frontmost;
        Accessibility& accessibility;
        NotificationCenter& notifications;
        const LocalModelChoice& localModels;
    };

    // Once onboarding is complete, it also checks the microphone and accessibility permissions half a second
    // later.
    static std::unique_ptr<AppCoordinator> makeCoordinator(const Services& services);

    static constexpr int permissionCheckDelayMs = 500;
};
