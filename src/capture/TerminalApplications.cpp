#include "capture/TerminalApplications.h"

#include "platform/FrontmostApplication.h"

#include <QSet>
#include <QString>

namespace TerminalApplications {

bool isTerminal(const std::optional<ApplicationInfo>& application) {
    static const QSet<QString> names = {
        "xterm",
        "uxterm",
        "rxvt",
        "urxvt",
        "gnome-terminal",
        "gnome-terminal-server",
        "org.gnome.console",
        "kgx",
        "org.gnome.ptyxis",
        "ptyxis",
        "konsole",
        "org.kde.konsole",
        "yakuake",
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
    if (!application)
        return false;
    return names.contains(application->name.toLower()) || names.contains(application->identifier.toLower());
}

} // namespace TerminalApplications
