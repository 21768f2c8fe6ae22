/*
 * Maps each dictation shortcut to its own registration call on KeyboardShortcutService, and
 * withdraws the hold-to-record keys on request. The press and release callbacks are moved into
 * that service, and nothing is stored here.
 */
#include "session/ShortcutDictationHotkeys.h"

#include "capture/KeyboardShortcutService.h"
#include "platform/HotkeyRegistrar.h"

ShortcutDictationHotkeys::ShortcutDictationHotkeys(KeyboardShortcutService& shortcuts)
    : shortcuts_(shortcuts) {}

void ShortcutDictationHotkeys::registerShortcut(DictationShortcut shortcut, std::function<void()> onPress,
                                                std::function<void()> onRelease) {
    // Without a default label the compiler can warn about an enumerator that has no case. Only one
    // case runs, so the callbacks are moved once.
    switch (shortcut) {
    case DictationShortcut::holdToRecord:
        shortcuts_.registerHoldToRecordShortcut(std::move(onPress), std::move(onRelease));
        break;
    case DictationShortcut::holdToRecordSecondaryLanguage:
        shortcuts_.registerSecondaryLanguageShortcut(std::move(onPress), std::move(onRelease));
        break;
    case DictationShortcut::tolvaEdit:
        shortcuts_.registerTolvaEditShortcut(std::move(onPress), std::move(onRelease));
        break;
    case DictationShortcut::tolvaAssistant:
        shortcuts_.registerTolvaAssistantShortcut(std::move(onPress), std::move(onRelease));
        break;
    case DictationShortcut::tolvaPerplexity:
        shortcuts_.registerTolvaPerplexityShortcut(std::move(onPress), std::move(onRelease));
        break;
    }
}

// Disables the cancel and hold-to-record keys at the registrar, then lowers the service's matching
// flags so that its record agrees with what is registered. The mode options are switched off along
// with them.
void ShortcutDictationHotkeys::releaseHoldToRecord() {
    shortcuts_.registrar().disable(
        {KeyboardShortcutService::cancelRecording, KeyboardShortcutService::holdToRecord});
    shortcuts_.setModeOptionsEnabled(false);
    shortcuts_.setCancelRecordingRegistered(false);
    shortcuts_.setHoldToRecordRegistered(false);
}
