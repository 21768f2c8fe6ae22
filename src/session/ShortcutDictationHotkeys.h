/*
 * Lets the dictation register and release its global hotkeys through an interface, on top of a
 * KeyboardShortcutService it refers to but does not own.
 */
#pragma once

#include "session/DictationHotkeys.h"

class KeyboardShortcutService;

// The dictation's hotkeys on the global shortcut service.
class ShortcutDictationHotkeys final : public DictationHotkeys {
public:
    explicit ShortcutDictationHotkeys(KeyboardShortcutService& shortcuts);

    void registerShortcut(DictationShortcut shortcut, std::function<void()> onPress,
                          std::function<void()> onRelease) override;
    void releaseHoldToRecord() override;

private:
    KeyboardShortcutService& shortcuts_;
};
