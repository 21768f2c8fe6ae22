#pragma once

#include <functional>

// The global hotkeys of the dictation.
enum class DictationShortcut {
    holdToRecord,
    holdToRecordSecondaryLanguage,
    tolvaEdit,
    tolvaAssistant,
    tolvaPerplexity
};

// What the dictation needs of the global-hotkey service.
class DictationHotkeys {
public:
    virtual ~DictationHotkeys() = default;

    // Calls onPress on key down and onRelease on key up of the shortcut's stored key combination. A
    // shortcut is registered once: later calls are ignored while its registered flag is set.
    virtual void registerShortcut(DictationShortcut shortcut, std::function<void()> onPress,
                                  std::function<void()> onRelease) = 0;
    // Stops listening for the cancel and hold-to-record combinations (they stay stored) and clears the
    // mode-options, cancel and hold-to-record registered flags, so hold to record can be registered again.
    virtual void releaseHoldToRecord() = 0;
};
