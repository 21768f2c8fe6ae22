#include "platform/SingleInstanceLock.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Locks of the open file itself, not of the process: a second open of the file, in this process or any
// other, conflicts with them, and they go when the file is closed, by the holder or by its end.
struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens the lock file for reading when a live process holds it; -1 otherwise.
int openWhenHeld(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString SingleInstanceLock::lockFilePath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("instance.lock"));
}

std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceLock::Failure>
SingleInstanceLock::acquire(const QString& dataFolder) {
    const QString path = lockFilePath(dataFolder);
    const auto couldNotTake = [&path](const QString& reason) {
        return std::unexpected(Failure{Failure::Kind::couldNotTake, path, reason});
    };
    if (auto folder = PrivateFiles::makeFolder(dataFolder); !folder)
        return couldNotTake(folder.error());
    // Never truncated on open: the holder's own lines stay until the lock is taken.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return couldNotTake(lastError());
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EAGAIN || error == EACCES)
            return std::unexpected(Failure{Failure::Kind::heldByAnotherInstance, path, {}});
        errno = error;
        return couldNotTake(lastError());
    }
    // The pid is for people reading the file; the lock, not the pid, says whether an instance runs.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        const QString reason = lastError();
        ::close(fd);
        return couldNotTake(reason);
    }
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

bool SingleInstanceLock::isHeld(const QString& dataFolder) {
    const int fd = openWhenHeld(lockFilePath(dataFolder));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString SingleInstanceLock::holderSocketPath(const QString& dataFolder) {
    const int fd = openWhenHeld(lockFilePath(dataFolder));
    if (fd < 0)
        return {};
    QFile file;
    QByteArray contents;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        contents = file.read(4096);
    else
        ::close(fd);
    // The pid's line, then the socket's.
    const QList<QByteArray> lines = contents.split('\n');
    return lines.size() >= 3 ? QFile::decodeName(lines.at(1)) : QString();
}

void SingleInstanceLock::announce(const QString& socketPath) {
    const QByteArray contents =
        QByteArray::number(qint64(::getpid())) + '\n' + QFile::encodeName(socketPath) + '\n';
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, contents.constData(), size_t(contents.size()), 0) != contents.size())
        qWarning("[SingleInstanceLock] Could not record where this instance listens: %s",
                 std::strerror(errno));
}

SingleInstanceLock::SingleInstanceLock(int fd) : fd_(fd) {}

SingleInstanceLock::~SingleInstanceLock() {
    ::close(fd_);
}
