#pragma once

#include <memory>

class Accessibility;
class AudioDeviceList;
class DesktopNotifications;
class FrontmostApplication;
class HotkeyRegistrar;
class KeyEventPoster;
class Pasteboard;
class SecretStore;
class SoundPlayer;
class SystemWakeNotifier;
class Updater;
class UserDefaults;
class Workspace;

// Makes the parts of the platform that talk to this desktop (X11, the sound server, the keyring, the
// session bus). The owner of the services asks it once for each; tests override the ones they replace.
class DesktopPlatform {
public:
    virtual ~DesktopPlatform() = default;

    virtual std::unique_ptr<SecretStore> makeSecretStore();
    virtual std::unique_ptr<SoundPlayer> makeSoundPlayer();
    virtual std::unique_ptr<Pasteboard> makePasteboard();
    virtual std::unique_ptr<Workspace> makeWorkspace();
    // After the front application and the keys, which it asks.
    virtual std::unique_ptr<Accessibility> makeAccessibility(FrontmostApplication& frontmost,
                                                             KeyEventPoster& keys);
    virtual std::unique_ptr<FrontmostApplication> makeFrontmostApplication();
    virtual std::unique_ptr<HotkeyRegistrar> makeHotkeyRegistrar(UserDefaults& defaults);
    virtual std::unique_ptr<KeyEventPoster> makeKeyEventPoster(UserDefaults& defaults);
    virtual std::unique_ptr<AudioDeviceList> makeAudioDeviceList();
    virtual std::unique_ptr<Updater> makeUpdater(UserDefaults& defaults);
    virtual std::unique_ptr<SystemWakeNotifier> makeSystemWakeNotifier();
    virtual std::unique_ptr<DesktopNotifications> makeDesktopNotifications();
};
