#pragma once

#include "platform/KeyCombination.h"

#include <QString>

#include <optional>

// The lines a user adds to a wlroots compositor's configuration so that the dictation key runs the
// program's commands: the press starts, the release stops (sway's --no-repeat: a held key would start
// again about 16 times a second), and the key with Escape cancels. Nothing when the key has no name there.
namespace CompositorBindings {

std::optional<QString> swayLines(const KeyCombination& combination);
std::optional<QString> hyprlandLines(const KeyCombination& combination);
// The combination as the desktop portal's shortcuts take a preferred trigger ("CTRL+ALT+d"); a bare
// Escape gets Super, as the cancel binding above.
std::optional<QString> portalTrigger(const KeyCombination& combination);
// The combination as GNOME's custom shortcuts take it ("<Control><Alt>d").
std::optional<QString> gnomeBinding(const KeyCombination& combination);

} // namespace CompositorBindings
