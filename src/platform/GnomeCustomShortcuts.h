#pragma once

#include <QString>

#include <expected>
#include <optional>

// GNOME's own custom keyboard shortcuts (Settings → Keyboard → Custom Shortcuts), kept in GSettings: a
// list of paths, each an entry with a name, a command and a binding. GNOME before 48 offers programs no
// global shortcuts, so there the dictation key is such an entry; it runs the command on each press.
namespace GnomeCustomShortcuts {

// Whether GNOME's media-keys settings are installed here.
bool isAvailable();
// Whether this is a GNOME session whose keyboard settings are installed.
bool isGnomeSession();

// The binding of the entry that runs command; nothing when there is none.
std::optional<QString> binding(const QString& command);

// Makes the entry that runs command carry name and binding ("<Control><Alt>d"), adding it when none runs
// that command yet; every other entry stays as it was.
std::expected<void, QString> set(const QString& name, const QString& command, const QString& binding);

} // namespace GnomeCustomShortcuts
