#include "platform/linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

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
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("corvellan"), searchPaths);
    return installed.isEmpty() ? runningBinary : installed;
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath)
    : executablePath_(std::move(executablePath)) {}

QString XdgAutostartLoginItem::entryPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/corvellan.desktop"));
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
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Status::notRegistered;
    // The desktop skips an entry marked hidden or switched off, so it does not count as registered.
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if ((key == QLatin1String("Hidden") && value == QLatin1String("true")) ||
            (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            return Status::notRegistered;
    }
    return Status::enabled;
}

std::expected<void, LoginItemError> XdgAutostartLoginItem::registerItem() {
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
    QFile file(entryPath());
    if (!file.exists())
        return {};
    if (!file.remove())
        return std::unexpected(LoginItemError(LoginItemError::removeFailed, file.errorString()));
    return {};
}
