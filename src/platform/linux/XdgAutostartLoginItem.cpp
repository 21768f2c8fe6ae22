#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/ApplicationId.h"
#include "platform/DesktopEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <glib.h>

#include <memory>

namespace {

constexpr auto programName = "corvellan";

QString autostartFilePath(const QString& fileName) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/") + fileName);
}

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using AutostartEntry = std::unique_ptr<GKeyFile, KeyFileFree>;

// The file as the desktop reads it; nothing when it is missing or holds no desktop entry.
AutostartEntry readAutostartEntry(const QString& path) {
    AutostartEntry entry(g_key_file_new());
    if (!g_key_file_load_from_file(entry.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE,
                                   nullptr) ||
        !g_key_file_has_group(entry.get(), G_KEY_FILE_DESKTOP_GROUP))
        return nullptr;
    return entry;
}

bool entryFlag(GKeyFile* entry, const char* key, bool otherwise) {
    GError* error = nullptr;
    const bool value = g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, key, &error);
    if (!error)
        return value;
    g_error_free(error);
    return otherwise;
}

// Ours when its Exec runs a program of our name: earlier versions wrote the installed or the running one.
bool startsThisProgram(GKeyFile* entry) {
    char* exec = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    const QString program = programInExec(QString::fromUtf8(exec));
    g_free(exec);
    return program == QLatin1String(programName);
}

} // namespace

LoginItem& LoginItem::mainApp() {
    static XdgAutostartLoginItem item(
        XdgAutostartLoginItem::programPath(QCoreApplication::applicationFilePath()));
    return item;
}

QString XdgAutostartLoginItem::programPath(const QString& runningBinary, QStringList searchPaths) {
    if (searchPaths.isEmpty())
        searchPaths = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The default install prefix, also when the session's PATH does not name it.
    searchPaths.append(QDir::home().filePath(QStringLiteral(".local/bin")));
    const QString installed = QStandardPaths::findExecutable(QLatin1String(programName), searchPaths);
    return installed.isEmpty() ? runningBinary : installed;
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath)
    : executablePath_(std::move(executablePath)) {}

QString XdgAutostartLoginItem::entryPath() {
    return autostartFilePath(QLatin1String(ApplicationId::value) + QStringLiteral(".desktop"));
}

QString XdgAutostartLoginItem::earlierEntryPath() {
    return autostartFilePath(QLatin1String(programName) + QStringLiteral(".desktop"));
}

QString XdgAutostartLoginItem::execValue(const QString& executablePath) {
    // Inside the quotes ", `, $ and \ take a backslash; the value is then escaped as a string (so every
    // backslash doubles and no line break can end the value early), and % is doubled for field codes.
    QString quoted;
    for (QChar c : executablePath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    QString escaped;
    for (QChar c : quoted) {
        if (c == '\\')
            escaped += QStringLiteral("\\\\");
        else if (c == '\n')
            escaped += QStringLiteral("\\n");
        else if (c == '\t')
            escaped += QStringLiteral("\\t");
        else if (c == '\r')
            escaped += QStringLiteral("\\r");
        else if (c == '%')
            escaped += QStringLiteral("%%");
        else
            escaped += c;
    }
    return '"' + escaped + '"';
}

LoginItem::Status XdgAutostartLoginItem::status() const {
    AutostartEntry entry = readAutostartEntry(entryPath());
    // Until an earlier version's entry has moved, it is the one the desktop starts.
    if (!QFileInfo(entryPath()).isFile()) {
        entry = readAutostartEntry(earlierEntryPath());
        if (entry && !startsThisProgram(entry.get()))
            entry.reset();
    }
    // The desktop skips an entry marked hidden or switched off, so it does not count as registered.
    if (!entry || entryFlag(entry.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN, false) ||
        !entryFlag(entry.get(), "X-GNOME-Autostart-enabled", true))
        return Status::notRegistered;
    return Status::enabled;
}

std::expected<void, LoginItemError> XdgAutostartLoginItem::adoptEarlierEntry() {
    const QString earlier = earlierEntryPath();
    const AutostartEntry entry = readAutostartEntry(earlier);
    if (!entry || !startsThisProgram(entry.get()))
        return {};
    QFile file(earlier);
    // With both in place the program would start twice; the one under the id is what this version wrote.
    if (QFileInfo(entryPath()).isFile()) {
        if (!file.remove())
            return std::unexpected(LoginItemError(LoginItemError::removeFailed, file.errorString()));
        return {};
    }
    // A rename in the same folder: the entry is under one name or the other, never both or neither.
    if (!file.rename(entryPath()))
        return std::unexpected(LoginItemError(LoginItemError::moveFailed, file.errorString()));
    return {};
}

std::expected<void, LoginItemError> XdgAutostartLoginItem::registerItem() {
    if (auto adopted = adoptEarlierEntry(); !adopted)
        return adopted;
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::unexpected(LoginItemError(LoginItemError::writeFailed, QFileInfo(path).absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return std::unexpected(LoginItemError(LoginItemError::writeFailed, file.errorString()));
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Corvellan\n"
                                            "Comment=Dictation in every application\n"
                                            "Exec=%1\n"
                                            "Icon=corvellan\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(execValue(executablePath_))
                                 .toUtf8();
    if (file.write(entry) != entry.size() || !file.commit())
        return std::unexpected(LoginItemError(LoginItemError::writeFailed, file.errorString()));
    return {};
}

std::expected<void, LoginItemError> XdgAutostartLoginItem::unregisterItem() {
    if (auto adopted = adoptEarlierEntry(); !adopted)
        return adopted;
    QFile file(entryPath());
    if (!file.exists())
        return {};
    if (!file.remove())
        return std::unexpected(LoginItemError(LoginItemError::removeFailed, file.errorString()));
    return {};
}
