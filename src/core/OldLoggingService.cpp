/*
 * Appends log lines to a file from a single background thread. The constructor sets up the thread
 * and replaces the file with an empty one, then queues the first line; each later call only queues
 * a task, which opens the file, appends its line and closes it again.
 */
#include "core/OldLoggingService.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

QString OldLoggingService::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Logs/corvellan.log"));
}

OldLoggingService::OldLoggingService(const QString& filePath) : logFilePath_(filePath) {
    queue_.setMaxThreadCount(1); // one writer keeps the lines in call order
    // A negative timeout keeps the thread alive between lines.
    queue_.setExpiryTimeout(-1);

    // Every failure here is silent: without a log file the lines are dropped.
    QDir().mkpath(QFileInfo(logFilePath_).absolutePath());
    QSaveFile empty(logFilePath_);
    if (empty.open(QIODevice::WriteOnly)) {
        // Set before the commit, so the file never appears under its final name with wider
        // permissions.
        empty.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        empty.commit();
    }
    // Logged last, since write() does not create the file and needs it in place.
    log(QStringLiteral("LoggingService: Initialized - Log file location: ") + logFilePath_,
        QStringLiteral("APP"), QStringLiteral("init()"));
}

OldLoggingService::~OldLoggingService() {
    // Queued tasks use this object, so they must finish before its members go.
    queue_.waitForDone();
}

void OldLoggingService::log(const QString& message, const QString& category, const QString& function) {
    queue_.start([this, message, category, function] { write(message, category, function); });
}

void OldLoggingService::flush() {
    queue_.waitForDone();
}

void OldLoggingService::write(const QString& message, const QString& category,
                              const QString& function) const {
    const QString timestamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // All four places are filled in one pass, so a "%1" inside a message stays as written.
    const QByteArray line =
        QStringLiteral("[%1] [%2] [%3] %4\n").arg(timestamp, category, function, message).toUtf8();

    // No O_CREAT: a log removed during the run stays removed until the next run.
    const int fd = ::open(QFile::encodeName(logFilePath_).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    qsizetype written = 0;
    // One call may take only part of the line; the loop continues behind what was written. Any
    // error but an interruption drops the rest.
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}
