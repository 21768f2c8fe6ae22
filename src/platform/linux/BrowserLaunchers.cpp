#include "platform/linux/BrowserLaunchers.h"

#include "platform/WebBrowsers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace {

using WebBrowsers::Browser;

// The variable set before the program, and the option after it where the browser needs one.
struct Switches {
    const char* environment;
    const char* option;
};

Switches switchesOf(const Browser& browser) {
    if (browser.engine == WebBrowsers::Engine::gecko)
        return {"GNOME_ACCESSIBILITY=1", nullptr};
    return {"ACCESSIBILITY_ENABLED=1", "--force-renderer-accessibility"};
}

QString markerLine() {
    return QString::fromLatin1(BrowserLaunchers::markerKey) + QStringLiteral("=true");
}

bool isOurs(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) &&
           QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')).contains(markerLine());
}

// The command with the variable set before it and the option after its program (the first word, which
// the entry may quote).
QString accessibleCommand(const QString& command, const Browser& browser) {
    qsizetype programEnd = 0;
    if (command.startsWith(QLatin1Char('"'))) {
        programEnd = command.indexOf(QLatin1Char('"'), 1);
        programEnd = programEnd < 0 ? command.size() : programEnd + 1;
    } else {
        programEnd = command.indexOf(QLatin1Char(' '));
        programEnd = programEnd < 0 ? command.size() : programEnd;
    }
    const Switches switches = switchesOf(browser);
    QString result = QStringLiteral("env ") + QLatin1String(switches.environment) + QLatin1Char(' ') +
                     command.left(programEnd);
    if (switches.option)
        result += QLatin1Char(' ') + QLatin1String(switches.option);
    return result + command.mid(programEnd);
}

// The installed entry with that id outside the user's own folder.
QString installedEntry(const QString& fileName, const QString& userFolder) {
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        if (QDir(folder) == QDir(userFolder))
            continue;
        const QString path = QDir(folder).filePath(fileName);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

void writeAccessibleCopy(const QString& installed, const QString& copy, const Browser& browser) {
    QFile source(installed);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    // The copy goes with the browser: without a TryExec of its own it would outlive an uninstall.
    const bool hasTryExec = std::ranges::any_of(
        lines, [](const QString& line) { return line.startsWith(QLatin1String("TryExec=")); });
    QString program;
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        if (program.isEmpty())
            program = QProcess::splitCommand(line.mid(5)).value(0);
        line = QStringLiteral("Exec=") + accessibleCommand(line.mid(5), browser);
    }
    const qsizetype mainGroup = lines.indexOf(QStringLiteral("[Desktop Entry]"));
    if (mainGroup < 0)
        return;
    lines.insert(mainGroup + 1, markerLine());
    if (!hasTryExec && !program.isEmpty())
        lines.insert(mainGroup + 2, QStringLiteral("TryExec=") + program);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QSaveFile file(copy);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    file.commit();
}

} // namespace

namespace BrowserLaunchers {

void keepAccessible(bool wanted) {
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    for (const Browser& browser : WebBrowsers::browsers) {
        if (!browser.ownLauncher)
            continue;
        const QString fileName = QLatin1String(browser.name) + QStringLiteral(".desktop");
        const QString copy = QDir(userFolder).filePath(fileName);
        const bool exists = QFile::exists(copy);
        if (exists && !isOurs(copy))
            continue;
        if (!wanted) {
            if (exists)
                QFile::remove(copy);
            continue;
        }
        if (const QString installed = installedEntry(fileName, userFolder); !installed.isEmpty())
            writeAccessibleCopy(installed, copy, browser);
    }
}

} // namespace BrowserLaunchers
