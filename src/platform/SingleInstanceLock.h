#pragma once

#include <QString>

#include <expected>
#include <memory>

// Held for the life of the one running instance of the program over a data folder: locks the kernel keeps
// on the file instance.lock in that folder and on the folder itself, which end with the process however it
// ends, so the lock is held exactly while its holder lives and holds it, whatever process now has the pid
// written there. The file also tells a second launch where the holder listens.
class SingleInstanceLock {
public:
    struct Failure {
        enum class Kind {
            heldByAnotherInstance,
            couldNotTake, // the folder or the file cannot be made or opened, or the file system refuses locks
        };
        Kind kind;
        QString path;   // the lock file
        QString reason; // why it could not be taken; empty when another instance holds it
    };

    static std::expected<std::unique_ptr<SingleInstanceLock>, Failure> acquire(const QString& dataFolder);
    static QString lockFilePath(const QString& dataFolder);
    // Whether a live process holds the lock; asking never takes it.
    static bool isHeld(const QString& dataFolder);
    // Where the holder listens for a second launch; empty while none holds the lock or it does not listen
    // yet.
    static QString holderSocketPath(const QString& dataFolder);

    // Tells later launches where this instance listens.
    void announce(const QString& socketPath);

    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
    SingleInstanceLock(int fileFd, int folderFd);
    int fileFd_; // -1 where the folder is read-only
    int folderFd_;
};
