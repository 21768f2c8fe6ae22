#include "platform/SingleInstanceLock.h"

#include "platform/PrivateTemporaryFolder.h"

#include <QLockFile>

#include <cerrno>
#include <csignal>

QString SingleInstanceLock::lockFilePath() {
    auto path = PrivateTemporaryFolder::filePath(QStringLiteral("instance.lock"));
    return path ? *path : QString();
}

std::expected<std::unique_ptr<SingleInstanceLock>, SingleInstanceLock::Failure>
SingleInstanceLock::acquire() {
    const QString path = lockFilePath();
    if (path.isEmpty())
        return std::unexpected(Failure::noPrivateFolder);
    auto file = std::make_unique<QLockFile>(path);
    // Never stale by age: only a lock whose process is gone is taken over.
    file->setStaleLockTime(0);
    if (!file->tryLock(0))
        return std::unexpected(Failure::heldByAnotherInstance);
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(std::move(file)));
}

bool SingleInstanceLock::isHeld() {
    // Only read: taking the lock, even for a moment, would turn an instance starting meanwhile away.
    const QString path = lockFilePath();
    if (path.isEmpty())
        return false;
    QLockFile file(path);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!file.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

SingleInstanceLock::SingleInstanceLock(std::unique_ptr<QLockFile> file) : file_(std::move(file)) {}

SingleInstanceLock::~SingleInstanceLock() = default;
