#pragma once

#include "platform/KeyCombination.h"

#include <QList>
#include <QString>

#include <optional>

// The lines a user adds to a wlroots compositor's configuration so that the program's keys run its
// commands: each key's press starts, its release stops (sway's --no-repeat: a held key would start again
// about 16 times a second), and the dictation key's modifiers with Escape cancel.
namespace CompositorBindings {

// A key and the program's two commands for it, as options without their dashes ("start-dictation").
struct HeldKey {
    KeyCombination combination;
    QString pressCommand;
    QString releaseCommand;
};

// The lines for the keys, the dictation key first. A key without a name there, or with the combination of a
// key before it, gets none; nothing at all when the dictation key has no name.
std::optional<QString> swayLines(const QList<HeldKey>& keys);
std::optional<QString> hyprlandLines(const QList<HeldKey>& keys);
// The combination as the desktop portal's shortcuts take a preferred trigger ("CTRL+ALT+d"); a bare
// Escape gets Super, as the cancel binding above.
std::optional<QString> portalTrigger(const KeyCombination& combination);
// The combination as GNOME's custom shortcuts take it ("<Control><Alt>d").
std::optional<QString> gnomeBinding(const KeyCombination& combination);

} // namespace CompositorBindings
