#pragma once

// Opens the desktop's own settings where the user can fix a missing permission.
namespace DesktopSettings {

enum class Pane { microphone, accessibility };

// False when this desktop has no settings page for it; the caller then explains what to do instead.
bool open(Pane pane);

// Whether this desktop has a settings page for it at all, so a button offering it can open something.
bool has(Pane pane);

} // namespace DesktopSettings
