/*
 * Carries out the commands that a second launch sends to the running instance, mostly by pressing
 * and releasing shortcuts on the hotkey registrar as if keys had been used. Showing the window,
 * cancelling and the dictation key have their own branches, and other requests are looked up in
 * the command line's key table. The toggle relies on movedSincePress_, which pressDictation clears
 * and the coordinator's state signal sets.
 */
#include "app/InstanceCommands.h"

#include "app/CommandLine.h"
#include "app/DictationCoordinator.h"
#include "capture/KeyboardShortcutService.h"
#include "platform/HotkeyRegistrar.h"

#include <algorithm>

InstanceCommands::InstanceCommands(HotkeyRegistrar& hotkeys, Coordinator coordinator,
                                   std::function<void()> showWindow, QObject* parent)
    : QObject(parent), hotkeys_(hotkeys), coordinator_(std::move(coordinator)),
      showWindow_(std::move(showWindow)) {}

void InstanceCommands::perform(RunningInstance::Request request) {
    using Request = RunningInstance::Request;
    switch (request) {
    case Request::show:
        if (showWindow_)
            showWindow_();
        return;
    case Request::toggleDictation:
        toggleDictation();
        return;
    case Request::cancelDictation:
        // A command has no moment of letting go, so the release follows at once; otherwise the key
        // would stay held.
        hotkeys_.press(KeyboardShortcutService::cancelRecording);
        hotkeys_.release(KeyboardShortcutService::cancelRecording);
        return;
    case Request::startDictation:
        pressDictation();
        return;
    default:
        break;
    }
    // A request is matched first against the press column, then against the release column; one
    // found in neither does nothing.
    const auto keys = CommandLine::keyCommands();
    if (const auto key = std::ranges::find(keys, request, &CommandLine::KeyCommands::press);
        key != keys.end())
        hotkeys_.press(key->shortcut);
    else if (const auto released = std::ranges::find(keys, request, &CommandLine::KeyCommands::release);
             released != keys.end())
        hotkeys_.release(released->shortcut);
}

void InstanceCommands::pressDictation() {
    DictationCoordinator* coordinator = coordinator_ ? coordinator_() : nullptr;
    // The coordinator may appear or change after construction, so the state signal is connected
    // here, before the press, and the connection to the former one is dropped.
    if (coordinator != followed_) {
        disconnect(following_);
        followed_ = coordinator;
        if (coordinator)
            following_ = connect(coordinator, &DictationCoordinator::appStateChanged, this,
                                 [this] { movedSincePress_ = true; });
    }
    const bool wasHeld = hotkeys_.isHeld(KeyboardShortcutService::holdToRecord);
    hotkeys_.press(KeyboardShortcutService::holdToRecord);
    // Cleared only when this call took the key from up to down, so a repeated press keeps what is
    // known of the running dictation. Clearing after press() also discards state changes emitted
    // during it.
    if (!wasHeld && hotkeys_.isHeld(KeyboardShortcutService::holdToRecord))
        movedSincePress_ = false;
}

bool InstanceCommands::isRecording() const {
    const DictationCoordinator* coordinator = coordinator_ ? coordinator_() : nullptr;
    return coordinator && coordinator->appState().is(AppState::Kind::recording);
}

void InstanceCommands::toggleDictation() {
    const QString dictation = KeyboardShortcutService::holdToRecord;
    const bool held = hotkeys_.isHeld(dictation);
    // With the key up and nothing recording, a first toggle presses. A second one before the state
    // changes finds the key held and not moved, and releases it. If the dictation failed in
    // between, the key is held but moved, so it is released and pressed anew.
    if (isRecording() || (held && !movedSincePress_)) {
        // A dictation started otherwise (another key, the tray) is stopped as the key's release stops it:
        // the dictation takes no press while it records.
        if (!held)
            pressDictation();
        hotkeys_.release(dictation);
        return;
    }
    // The dictation of the held press is over.
    if (held)
        hotkeys_.release(dictation);
    pressDictation();
}
