#include "platform/DesktopPlatform.h"

#include "platform/Accessibility.h"
#include "platform/AudioDeviceList.h"
#include "platform/DesktopNotifications.h"
#include "platform/FrontmostApplication.h"
#include "platform/HotkeyRegistrar.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"
#include "platform/SharedInstance.h"
#include "platform/SoundPlayer.h"
#include "platform/SystemWakeNotifier.h"
#include "platform/Updater.h"
#include "platform/Workspace.h"
#include "platform/linux/DesktopWorkspace.h"
#include "platform/linux/FeedUpdater.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "platform/linux/QtAudioDeviceList.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/QtSoundPlayer.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11FrontmostApplication.h"
#include "platform/x11/X11HotkeyRegistrar.h"
#include "platform/x11/X11KeyEventPoster.h"

Accessibility& Accessibility::shared() {
    return SharedInstance<Accessibility>::get("Accessibility");
}

AudioDeviceList& AudioDeviceList::shared() {
    return SharedInstance<AudioDeviceList>::get("AudioDeviceList");
}

DesktopNotifications& DesktopNotifications::shared() {
    return SharedInstance<DesktopNotifications>::get("DesktopNotifications");
}

FrontmostApplication& FrontmostApplication::shared() {
    return SharedInstance<FrontmostApplication>::get("FrontmostApplication");
}

HotkeyRegistrar& HotkeyRegistrar::shared() {
    return SharedInstance<HotkeyRegistrar>::get("HotkeyRegistrar");
}

KeyEventPoster& KeyEventPoster::shared() {
    return SharedInstance<KeyEventPoster>::get("KeyEventPoster");
}

Pasteboard& Pasteboard::shared() {
    return SharedInstance<Pasteboard>::get("Pasteboard");
}

SoundPlayer& SoundPlayer::shared() {
    return SharedInstance<SoundPlayer>::get("SoundPlayer");
}

Updater& Updater::shared() {
    return SharedInstance<Updater>::get("Updater");
}

Workspace& Workspace::shared() {
    return SharedInstance<Workspace>::get("Workspace");
}

std::unique_ptr<SecretStore> DesktopPlatform::makeSecretStore() {
    return std::make_unique<QtKeychainSecretStore>();
}

std::unique_ptr<SoundPlayer> DesktopPlatform::makeSoundPlayer() {
    return std::make_unique<QtSoundPlayer>();
}

std::unique_ptr<Pasteboard> DesktopPlatform::makePasteboard() {
    return std::make_unique<QtPasteboard>();
}

std::unique_ptr<Workspace> DesktopPlatform::makeWorkspace() {
    return std::make_unique<DesktopWorkspace>();
}

std::unique_ptr<Accessibility> DesktopPlatform::makeAccessibility() {
    return std::make_unique<X11Accessibility>();
}

std::unique_ptr<FrontmostApplication> DesktopPlatform::makeFrontmostApplication() {
    return std::make_unique<X11FrontmostApplication>();
}

std::unique_ptr<HotkeyRegistrar> DesktopPlatform::makeHotkeyRegistrar(UserDefaults& defaults) {
    return std::make_unique<X11HotkeyRegistrar>(defaults);
}

std::unique_ptr<KeyEventPoster> DesktopPlatform::makeKeyEventPoster() {
    return std::make_unique<X11KeyEventPoster>();
}

std::unique_ptr<AudioDeviceList> DesktopPlatform::makeAudioDeviceList() {
    return std::make_unique<QtAudioDeviceList>();
}

std::unique_ptr<Updater> DesktopPlatform::makeUpdater() {
    return std::make_unique<FeedUpdater>(QUrl(QStringLiteral(CORVELLAN_UPDATE_FEED_URL)),
                                         QStringLiteral(CORVELLAN_VERSION));
}

std::unique_ptr<SystemWakeNotifier> DesktopPlatform::makeSystemWakeNotifier() {
    return std::make_unique<SystemWakeNotifier>();
}

std::unique_ptr<DesktopNotifications> DesktopPlatform::makeDesktopNotifications() {
    return std::make_unique<FreedesktopNotifications>();
}
