#pragma once

#include "app/AppServices.h"
#include "platform/DesktopPlatform.h"

#include <QList>
#include <QUrl>

class FakeAccessibility;
class FakeAudioDeviceList;
class FakeDesktopNotifications;
class FakeFrontmostApplication;
class FakeHotkeyRegistrar;
class FakeKeyEventPoster;
class FakePasteboard;
class FakeSoundPlayer;
class InMemorySecretStore;

// The desktop as tests see it: a keyring in memory, and doubles for the sounds, the pasteboard, the
// accessibility service, the front application, the hotkeys, the synthetic keys, the microphones, the
// browser and the notification service. The update feed and the wake notifier are the real ones; neither does
// anything until asked.
class TestPlatform final : public DesktopPlatform {
public:
    std::unique_ptr<SecretStore> makeSecretStore() override;
    std::unique_ptr<SoundPlayer> makeSoundPlayer() override;
    std::unique_ptr<Pasteboard> makePasteboard() override;
    std::unique_ptr<Workspace> makeWorkspace() override;
    std::unique_ptr<Accessibility> makeAccessibility(FrontmostApplication& frontmost,
                                                     KeyEventPoster& keys) override;
    std::unique_ptr<FrontmostApplication> makeFrontmostApplication() override;
    std::unique_ptr<HotkeyRegistrar> makeHotkeyRegistrar(UserDefaults& defaults) override;
    std::unique_ptr<KeyEventPoster> makeKeyEventPoster(UserDefaults& defaults) override;
    std::unique_ptr<AudioDeviceList> makeAudioDeviceList() override;
    std::unique_ptr<DesktopNotifications> makeDesktopNotifications() override;

    // What was made, owned by the services.
    InMemorySecretStore* secrets = nullptr;
    FakeSoundPlayer* sound = nullptr;
    FakePasteboard* pasteboard = nullptr;
    QList<QUrl>* openedUrls = nullptr;
    FakeAccessibility* accessibility = nullptr;
    FakeFrontmostApplication* frontmost = nullptr;
    FakeHotkeyRegistrar* hotkeys = nullptr;
    FakeKeyEventPoster* keys = nullptr;
    FakeAudioDeviceList* audioDevices = nullptr;
    FakeDesktopNotifications* desktopNotifications = nullptr;
};

// The application's services for one test, made up to the layer the test needs on the test platform, and
// destroyed in reverse order when the test ends. Put it first in a fixture, before anything that uses them.
class TestServices : public AppServices {
public:
    explicit TestServices(Layer upTo = Layer::all) : TestServices(upTo, new TestPlatform) {}

    TestPlatform& platform() const { return *platform_; }

private:
    TestServices(Layer upTo, TestPlatform* platform)
        : AppServices(upTo, std::unique_ptr<DesktopPlatform>(platform)), platform_(platform) {}

    TestPlatform* platform_;
};
