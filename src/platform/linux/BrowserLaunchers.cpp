#include "platform/linux/BrowserLaunchers.h"

#include "platform/WebBrowsers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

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

// Where each word of an Exec value starts and ends. A word may be quoted in double quotes, inside which a
// backslash escapes the next character; nothing for a value whose quote never closes.
std::optional<QList<std::pair<qsizetype, qsizetype>>> wordSpans(const QString& command) {
    QList<std::pair<qsizetype, qsizetype>> spans;
    const qsizetype size = command.size();
    qsizetype i = 0;
    while (i < size) {
        if (command[i] == QLatin1Char(' ') || command[i] == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool quoted = false;
        for (; i < size; ++i) {
            const QChar c = command[i];
            if (quoted && c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t')))
                break;
        }
        if (quoted)
            return std::nullopt;
        spans.append({start, std::min(i, size)});
    }
    return spans;
}

// The program an Exec value starts, past an "env" and the variables it sets, and where the part of the
// value that the copy keeps before the program's arguments begins and ends.
struct ExecProgram {
    QString program;    // unquoted
    qsizetype keptFrom; // the variables of an "env" prefix, or the program itself
    qsizetype programEnd;
};

// Nothing for a value that cannot be rewritten safely: one that does not parse, starts no program, or
// gives "env" options of its own.
std::optional<ExecProgram> execProgram(const QString& command) {
    const auto spans = wordSpans(command);
    if (!spans || spans->isEmpty())
        return std::nullopt;
    const auto word = [&](qsizetype k) {
        return QProcess::splitCommand(
                   command.mid(spans->at(k).first, spans->at(k).second - spans->at(k).first))
            .value(0);
    };
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    qsizetype k = 0;
    if (QFileInfo(word(0)).fileName() == QLatin1String("env")) {
        for (k = 1; k < spans->size() && assignment.match(word(k)).hasMatch(); ++k) {
        }
        if (k == spans->size() || word(k).startsWith(QLatin1Char('-')))
            return std::nullopt;
    }
    const QString program = word(k);
    if (program.isEmpty())
        return std::nullopt;
    const qsizetype keptFrom = k == 0 ? spans->at(0).first : spans->at(1).first;
    return ExecProgram{program, keptFrom, spans->at(k).second};
}

// The command with the variable set before it and the option right after its program; nothing when the
// command cannot be rewritten.
std::optional<QString> accessibleCommand(const QString& command, const Browser& browser) {
    const std::optional<ExecProgram> exec = execProgram(command);
    if (!exec)
        return std::nullopt;
    const Switches switches = switchesOf(browser);
    QString result = QStringLiteral("env ") + QLatin1String(switches.environment) + QLatin1Char(' ') +
                     command.mid(exec->keptFrom, exec->programEnd - exec->keptFrom);
    if (switches.option)
        result += QLatin1Char(' ') + QLatin1String(switches.option);
    return result + command.mid(exec->programEnd);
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

// False when the entry has a command that cannot be rewritten: no copy is better than one that starts
// nothing and hides the installed entry.
bool writeAccessibleCopy(const QString& installed, const QString& copy, const Browser& browser) {
    QFile source(installed);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    // The copy goes with the browser: without a TryExec of its own it would outlive an uninstall.
    const bool hasTryExec = std::ranges::any_of(
        lines, [](const QString& line) { return line.startsWith(QLatin1String("TryExec=")); });
    QString program;
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        const std::optional<QString> command = accessibleCommand(line.mid(5), browser);
        if (!command)
            return false;
        if (program.isEmpty())
            program = execProgram(line.mid(5))->program;
        line = QStringLiteral("Exec=") + *command;
    }
    const qsizetype mainGroup = lines.indexOf(QStringLiteral("[Desktop Entry]"));
    if (mainGroup < 0)
        return false;
    lines.insert(mainGroup + 1, markerLine());
    if (!hasTryExec && !program.isEmpty())
        lines.insert(mainGroup + 2, QStringLiteral("TryExec=") + program);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QSaveFile file(copy);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    return file.commit();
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
        const QString installed = installedEntry(fileName, userFolder);
        // A copy of ours for an entry that cannot be rewritten goes, so the installed entry shows again.
        if (!installed.isEmpty() && !writeAccessibleCopy(installed, copy, browser) && exists)
            QFile::remove(copy);
    }
}

} // namespace BrowserLaunchers
