/*
 * Builds the doubles that replace the desktop's services and leaves the test a way to reach them.
 * Each factory hands ownership to its caller as the base type and records a raw pointer into the
 * same object in a TestPlatform member. That member is null until its factory has run, is valid
 * only while the owner keeps the object alive, and points to the newer object after a second call.
 */
#include "support/TestServices.h"

#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "support/FakeAccessibility.h"
#include "support/FakeAudioDeviceList.h"
#include "support/FakeDesktopNotifications.h"
#include "support/FakeFrontmostApplication.h"
#include "support/FakeHotkeyRegistrar.h"
#include "support/FakeKeyEventPoster.h"
#include "support/FakePasteboard.h"
#include "support/FakeSoundPlayer.h"
#include "support/InMemorySecretStore.h"

namespace {

// Remembers what would have been opened instead of starting a browser.
class RecordingWorkspace final : public Workspace {
public:
    // Reports success, so the caller carries on as if a browser had opened.
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
};

// Base cannot be deduced from the arguments, so callers name both types. The raw pointer is taken
// first because the return moves ownership out of made.
template <typename Made, typename Base> std::unique_ptr<Base> keep(std::unique_ptr<Made> made, Made*& kept) {
    kept = made.get();
    return made;
}

} // namespace

std::unique_ptr<SecretStore> TestPlatform::makeSecretStore() {
    return keep<InMemorySecretStore, SecretStore>(std::make_unique<InMemorySecretStore>(), secrets);
}

std::unique_ptr<SoundPlayer> TestPlatform::makeSoundPlayer() {
    return keep<FakeSoundPlayer, SoundPlayer>(std::make_unique<FakeSoundPlayer>(), sound);
}

std::unique_ptr<Pasteboard> TestPlatform::makePasteboard() {
    return keep<FakePasteboard, Pasteboard>(std::make_unique<FakePasteboard>(), pasteboard);
}

std::unique_ptr<Workspace> TestPlatform::makeWorkspace() {
    auto workspace = std::make_unique<RecordingWorkspace>();
    // RecordingWorkspace is local to this source, so the test gets a pointer to its list instead.
    // The list is a member of the workspace and dies with it.
    openedUrls = &workspace->opened;
    return workspace;
}

// The double needs neither the front application nor the key poster.
std::unique_ptr<Accessibility> TestPlatform::makeAccessibility(FrontmostApplication&, KeyEventPoster&) {
    return keep<FakeAccessibility, Accessibility>(std::make_unique<FakeAccessibility>(), accessibility);
}

std::unique_ptr<FrontmostApplication> TestPlatform::makeFrontmostApplication() {
    return keep<FakeFrontmostApplication, FrontmostApplication>(std::make_unique<FakeFrontmostApplication>(),
                                                                frontmost);
}

std::unique_ptr<HotkeyRegistrar> TestPlatform::makeHotkeyRegistrar(UserDefaults& defaults) {
    return keep<FakeHotkeyRegistrar, HotkeyRegistrar>(std::make_unique<FakeHotkeyRegistrar>(defaults),
                                                      hotkeys);
}

std::unique_ptr<KeyEventPoster> TestPlatform::makeKeyEventPoster(UserDefaults&) {
    return keep<FakeKeyEventPoster, KeyEventPoster>(std::make_unique<FakeKeyEventPoster>(Clock::system()),
                                                    keys);
}

std::unique_ptr<AudioDeviceList> TestPlatform::makeAudioDeviceList() {
    return keep<FakeAudioDeviceList, AudioDeviceList>(std::make_unique<FakeAudioDeviceList>(), audioDevices);
}

std::unique_ptr<DesktopNotifications> TestPlatform::makeDesktopNotifications() {
    return keep<FakeDesktopNotifications, DesktopNotifications>(std::make_unique<FakeDesktopNotifications>(),
                                                                desktopNotifications);
}
