/*
 * Opens the desktop's sound settings by starting an external program. One list of candidate
 * commands, built from XDG_CURRENT_DESKTOP, serves both the question whether a pane can be opened
 * and the attempt to open it. The first candidate that is installed and starts ends the search.
 */
#include "platform/DesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace DesktopSettings {

namespace {

struct Command {
    QString program;
    QStringList arguments;
};

QList<Command> microphoneCommands() {
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    QList<Command> commands;
    // The variable may hold several names separated by colons, such as "ubuntu:GNOME", so a
    // substring is looked for.
    if (desktop.contains("KDE", Qt::CaseInsensitive)) {
        commands.append(Command{"systemsettings", {"kcm_pulseaudio"}});
        commands.append(Command{"systemsettings5", {"kcm_pulseaudio"}});
    }
    if (desktop.contains("GNOME", Qt::CaseInsensitive) || desktop.contains("Unity", Qt::CaseInsensitive) ||
        desktop.contains("Budgie", Qt::CaseInsensitive))
        commands.append(Command{"gnome-control-center", {"sound"}});
    // Added for every desktop and last, so it is tried only after the desktop's own tools.
    commands.append(Command{"pavucontrol", {"--tab=4"}});
    return commands;
}

} // namespace

bool has(Pane pane) {
    // Posting keys depends on the display server (X11 with XTEST), which no settings page can change.
    if (pane == Pane::accessibility)
        return false;
    return std::ranges::any_of(microphoneCommands(), [](const Command& command) {
        return !QStandardPaths::findExecutable(command.program).isEmpty();
    });
}

bool open(Pane pane) {
    if (!has(pane))
        return false;
    for (const Command& command : microphoneCommands()) {
        const QString program = QStandardPaths::findExecutable(command.program);
        // An installed program that fails to start does not end the search.
        if (!program.isEmpty() && QProcess::startDetached(program, command.arguments))
            return true;
    }
    return false;
}

} // namespace DesktopSettings
