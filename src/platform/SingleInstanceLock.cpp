#include "platform/SingleInstanceLock.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A lock of the open file itself, not of the process: a second open of the file, in this process or any
// other, conflicts with it, and it goes when the file is closed, by the holder or by its end.
struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool fileLockHeld(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct flock lock = wholeFile(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

int openFolder(const QString& folder) {
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The folder's own lock, which needs no write: it is what holds on a read-only data folder. Asking takes
// it for an instant.
bool folderLockHeld(const QString& folder) {
    const int fd = openFolder(folder);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void writeLines(int fd, const QByteArray& contents) {
    if (fd < 0)
        return;
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, contents.constData(), size_t(contents.size()), 0) != contents.size())
        qWarning("[SingleInstanceLock] Could not write the instance's lines: %s", std::strerror(errno));
}

QByteArray pidLine() {
    return QByteArray::number(qint64(::getpid())) + '\n';
}

} // namespace

QString SingleInstanceLock::lockFilePath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("instance.lock"));
}

// The lock on the file is the one that holds everywhere the file can be written, network file systems
// among them; the folder's lock is taken beside it and alone holds where the file cannot be written (a
// read-only data folder, which the database then reports).
std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceLock::Failure>
SingleInstanceLock::acquire(const QString& dataFolder) {
    const QString path = lockFilePath(dataFolder);
    const auto couldNotTake = [&path](const QString& reason) {
        return std::unexpected(Failure{Failure::Kind::couldNotTake, path, reason});
    };
    const auto held = [&path] {
        return std::unexpected(Failure{Failure::Kind::heldByAnotherInstance, path, {}});
    };
    // A folder whose mode cannot be narrowed (read-only) still holds the lock; the database says the rest.
    if (auto folder = PrivateFiles::makeFolder(dataFolder); !folder && !QFileInfo(dataFolder).isDir())
        return couldNotTake(folder.error());

    std::unique_ptr<SingleInstanceLock> lock(new SingleInstanceLock(-1, openFolder(dataFolder)));
    if (lock->folderFd_ < 0)
        return couldNotTake(lastError());
    const bool folderLocked = ::flock(lock->folderFd_, LOCK_EX | LOCK_NB) == 0;
    const int folderError = folderLocked ? 0 : errno;

    // Never truncated on open: the holder's own lines stay until the lock is taken.
    lock->fileFd_ =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock->fileFd_ < 0) {
        const int error = errno;
        if (error == EROFS && folderLocked)
            return lock;
        if (error == EROFS && folderError == EWOULDBLOCK)
            return held();
        errno = error;
        return couldNotTake(lastError());
    }
    struct flock fileLock = wholeFile(F_WRLCK);
    if (::fcntl(lock->fileFd_, F_OFD_SETLK, &fileLock) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            return held();
        return couldNotTake(lastError());
    }
    // The pid is for people reading the file; the lock, not the pid, says whether an instance runs. A full
    // disk refuses the line but not the lock.
    writeLines(lock->fileFd_, pidLine());
    return lock;
}

bool SingleInstanceLock::isHeld(const QString& dataFolder) {
    return fileLockHeld(lockFilePath(dataFolder)) || folderLockHeld(dataFolder);
}

QString SingleInstanceLock::holderSocketPath(const QString& dataFolder) {
    const QString path = lockFilePath(dataFolder);
    if (!fileLockHeld(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The pid's line, then the socket's.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    return lines.size() >= 3 ? QFile::decodeName(lines.at(1)) : QString();
}

void SingleInstanceLock::announce(const QString& socketPath) {
    writeLines(fileFd_, pidLine() + QFile::encodeName(socketPath) + '\n');
}

SingleInstanceLock::SingleInstanceLock(int fileFd, int folderFd) : fileFd_(fileFd), folderFd_(folderFd) {}

SingleInstanceLock::~SingleInstanceLock() {
    if (fileFd_ >= 0)
        ::close(fileFd_);
    if (folderFd_ >= 0)
        ::close(folderFd_);
}
