#pragma once

#include <QString>

#include <optional>

// One installed application as its .desktop entry describes it.
struct DesktopEntry {
    QString desktopId;      // file name without ".desktop", sub-folders joined with "-"
    QString name;           // Name as the desktop shows it (the user's language when the entry has it)
    QString icon;           // Icon=: a theme name or an absolute path
    QString startupWMClass; // StartupWMClass=
    QString program;        // the file name of Exec's program, past an "env" prefix and its variables

    bool operator==(const DesktopEntry&) const = default;
};

// Reads a desktop entry file as the desktop's own menus do (escapes, the user's language, NoDisplay, Hidden,
// OnlyShowIn and NotShowIn for the current desktop, TryExec and Exec programs that must be installed).
// Nothing for an entry the desktop would not list or a file that is not a desktop entry at all.
std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QString& desktopId);

// The file name of the program an Exec value starts, quoted as the shell would, past "env" and the variables
// it sets; empty when the value does not parse.
QString programInExec(const QString& exec);
