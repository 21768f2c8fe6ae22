/*
 * Creates folders and files for their owner alone and tightens those that already exist.
 * makeFolder and makeFile request the private mode at creation, and existing entries go through
 * narrow(), which refuses another user's entry before it touches the permissions. Failures come
 * back as text, with the system's reason where a system call gave one.
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Expects st to be a fresh stat of path. Permissions that already match cost no chmod; otherwise a
// setgid folder with mode 02755, narrowed to 0700, ends as 02700.
std::expected<void, QString> narrow(const QString& path, const struct stat& st, mode_t mode) {
    if (st.st_uid != ::getuid())
        return std::unexpected(QStringLiteral("%1 belongs to another user").arg(path));
    // Only the permission bits change; the file's other mode bits stay.
    if ((st.st_mode & 0777) != mode &&
        ::chmod(QFile::encodeName(path).constData(), (st.st_mode & 07000) | mode) != 0)
        return std::unexpected(QStringLiteral("Could not make %1 private: %2").arg(path, errnoText()));
    return {};
}

} // namespace

std::expected<void, QString> makeFolder(const QString& path, Links links) {
    const QByteArray native = QFile::encodeName(path);
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return std::unexpected(QStringLiteral("Could not create the folder %1").arg(parent));
    // The mode goes to mkdir itself, so a new folder is not open to others even for a moment. A
    // umask can only take bits away, and narrow() puts those back. EEXIST is no error yet, since
    // the checks below judge what is there.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(QStringLiteral("Could not create the folder %1: %2").arg(path, errnoText()));
    struct stat st {};
    // lstat describes a symbolic link itself, which then fails the folder test below; stat
    // describes the link's target.
    const int found =
        links == Links::refused ? ::lstat(native.constData(), &st) : ::stat(native.constData(), &st);
    if (found != 0)
        return std::unexpected(QStringLiteral("Could not create the folder %1: %2").arg(path, errnoText()));
    if (!S_ISDIR(st.st_mode))
        return std::unexpected(QStringLiteral("%1 is not a folder").arg(path));
    return narrow(path, st, 0700);
}

std::expected<void, QString> narrowFile(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return narrow(path, st, 0600);
}

std::expected<void, QString> makeFile(const QString& path) {
    // O_EXCL makes the test for an existing file and the creation a single step: success means the
    // file is new, and EEXIST sends the one already there to narrowFile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != EEXIST)
        return std::unexpected(QStringLiteral("Could not create %1: %2").arg(path, errnoText()));
    return narrowFile(path);
}

QStringList ownedByOthers(const QStringList& paths) {
    QStringList foreign;
    for (const QString& path : paths) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid != ::getuid())
            foreign << path;
    }
    return foreign;
}

} // namespace PrivateFiles
