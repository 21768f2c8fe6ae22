#pragma once

#include <QString>

#include <expected>
#include <memory>

class QLockFile;

// Held for the life of the one running instance of the program for this user. The lock file lives in the
// private runtime folder; a lock left by a process that died is taken over.
class SingleInstanceLock {
public:
    enum class Failure { heldByAnotherInstance, noPrivateFolder };

    static std::expected<std::unique_ptr<SingleInstanceLock>, Failure> acquire();
    static QString lockFilePath(); // empty when the private folder cannot be made
    // Whether a live process holds the lock; asking never takes it.
    static bool isHeld();

    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
    explicit SingleInstanceLock(std::unique_ptr<QLockFile> file);
    std::unique_ptr<QLockFile> file_;
};
