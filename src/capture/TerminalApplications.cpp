/*
 * Sorts windows into terminals and others by comparing the names the desktop reports with two
 * fixed lists, and picks the paste keys from the result. Both lists count as terminals; the
 * shorter one also marks those that need different keys. A missing or nameless application is
 * neither a terminal nor a known non-terminal, so callers have to treat "unknown" as a third
 * answer.
 */
#include "capture/TerminalApplications.h"

#include "platform/FrontmostApplication.h"

#include <QSet>
#include <QString>

namespace TerminalApplications {

namespace {

// Terminals whose default bindings paste with Shift+Insert only.
const QSet<QString> shiftInsertTerminals = {
    "xterm", "uxterm", "rxvt", "urxvt", "urxvtc", "urxvtd", "rxvt-unicode", "aterm", "eterm", "mrxvt",
};

// One matching field out of the four is enough. Only the reported name is lowered, so list entries
// must be lower case, and the whole name has to match: "XTerm" finds "xterm", but "xterm-dev"
// finds nothing.
bool named(const QSet<QString>& names, const ApplicationInfo& application) {
    for (const QString& name :
         {application.name, application.identifier, application.applicationId, application.desktopFileName}) {
        if (!name.isEmpty() && names.contains(name.toLower()))
            return true;
    }
    return false;
}

} // namespace

bool isTerminal(const std::optional<ApplicationInfo>& application) {
    // Some terminals appear more than once because the window class and the application id can
    // differ, as with "konsole" and "org.kde.konsole".
    static const QSet<QString> names = {
        "gnome-terminal",
        "gnome-terminal-server",
        "org.gnome.terminal", // its Wayland application id
        "org.gnome.console",
        "kgx",
        "org.gnome.ptyxis",
        "ptyxis",
        "konsole",
        "org.kde.konsole",
        "yakuake",
        "org.kde.yakuake",
        "xfce4-terminal",
        "mate-terminal",
        "lxterminal",
        "qterminal",
        "terminator",
        "tilix",
        "com.gexperts.tilix",
        "guake",
        "tilda",
        "sakura",
        "terminology",
        "alacritty",
        "kitty",
        "foot",
        "footclient",
        "st",
        "st-256color",
        "wezterm",
        "org.wezfurlong.wezterm",
        "ghostty",
        "com.mitchellh.ghostty",
        "tabby",
        "hyper",
        "warp",
        "dev.warp.warp",
        "terminus",
        "cool-retro-term",
        "com.raggesilver.blackbox",
        "deepin-terminal",
        "io.elementary.terminal",
        "contour",
        "rio",
    };
    return application && (named(names, *application) || named(shiftInsertTerminals, *application));
}

bool isKnownNonTerminal(const std::optional<ApplicationInfo>& application) {
    if (!application)
        return false;
    // isTerminal is also false for a window without any name, so its negation alone would let an
    // unidentified window pass as a non-terminal.
    const bool named = !application->name.isEmpty() || !application->identifier.isEmpty() ||
                       !application->applicationId.isEmpty() || !application->desktopFileName.isEmpty();
    return named && !isTerminal(application);
}

PasteKeys pasteKeys(const std::optional<ApplicationInfo>& application) {
    // Has to come before isTerminal, which is true for these terminals as well and would give them
    // Ctrl+Shift+V.
    if (application && named(shiftInsertTerminals, *application))
        return PasteKeys::shiftInsert;
    // An absent application ends up here too and gets Ctrl+V.
    return isTerminal(application) ? PasteKeys::controlShiftV : PasteKeys::controlV;
}

} // namespace TerminalApplications
