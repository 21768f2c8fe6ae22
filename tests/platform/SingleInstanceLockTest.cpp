/*
 * Checks the lock that allows one running instance per data folder. acquire returns either an
 * owning pointer, whose lifetime is the lock's, or a failure with its kind, path and reason.
 * isHeld and holderSocketPath ask about a folder from outside, without owning anything. The tests
 * take and release the lock in one process, so a second acquire there has to be refused just as
 * one from another process would be.
 */
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <sched.h>
#include <unistd.h>

namespace {

using Kind = SingleInstanceLock::Failure::Kind;

// Only the temporary home exists at first. Tests that do not create the data folder themselves
// rely on acquire to make it.
struct SingleInstanceLockFixture : ::testing::Test {
    QTemporaryDir home;
    QString data = home.filePath(".corvellan");
};

} // namespace

// The kernel's lock decides, per data folder; the environment has no say.
TEST_F(SingleInstanceLockFixture, OneHolderPerDataFolderUntilItLetsGo) {
    auto first = SingleInstanceLock::acquire(data);
    ASSERT_TRUE(first) << first.error().reason.toStdString();
    EXPECT_TRUE(SingleInstanceLock::isHeld(data));

    // Changing the environment between the two calls shows that the second still meets the first
    // one's lock; a lock placed by this variable would be missed.
    qunsetenv("XDG_RUNTIME_DIR");
    const auto second = SingleInstanceLock::acquire(data);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, Kind::heldByAnotherInstance);
    EXPECT_EQ(second.error().path, QDir(data).filePath("instance.lock"));

    // The result is a temporary, so this lock is gone again at the end of the statement.
    const QString other = home.filePath("other/.corvellan");
    EXPECT_TRUE(SingleInstanceLock::acquire(other)) << "another data folder has an instance of its own";

    // Empties the pointer inside the result, which ends the lock; the result itself still counts
    // as a success.
    first->reset();
    EXPECT_FALSE(SingleInstanceLock::isHeld(data));
    EXPECT_TRUE(SingleInstanceLock::acquire(data));
}

// A lock file left by an instance that died, its pid since given to a live process (here this one, in the
// form the earlier lock wrote): nobody holds it.
TEST_F(SingleInstanceLockFixture, AFileNamingALivePidIsNoLockWhileNobodyHoldsIt) {
    ASSERT_TRUE(QDir().mkpath(data));
    QFile left(SingleInstanceLock::lockFilePath(data));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(qint64(::getpid())) + "\ncorvellan\n" + qgetenv("HOSTNAME") + "\n");
    left.close();
    EXPECT_FALSE(SingleInstanceLock::isHeld(data));
    // The leftover lines must not be taken for a socket path either.
    EXPECT_EQ(SingleInstanceLock::holderSocketPath(data), QString());
    EXPECT_TRUE(SingleInstanceLock::acquire(data));
}

TEST_F(SingleInstanceLockFixture, TheHolderTellsWhereItListensWhileItHoldsTheLock) {
    auto held = SingleInstanceLock::acquire(data);
    ASSERT_TRUE(held);
    // Holding the lock and listening are separate steps: until announce is called, askers get an
    // empty path.
    EXPECT_EQ(SingleInstanceLock::holderSocketPath(data), QString()) << "it does not listen yet";
    (*held)->announce("/run/user/1000/corvellan/instance.socket");
    EXPECT_EQ(SingleInstanceLock::holderSocketPath(data), "/run/user/1000/corvellan/instance.socket");
    held->reset();
    EXPECT_EQ(SingleInstanceLock::holderSocketPath(data), QString());
}

// A lock that cannot be taken is not read as another instance: the failure says why, with the path.
TEST_F(SingleInstanceLockFixture, ALockThatCannotBeTakenSaysWhy) {
    // make puts the obstacle in place, and path is what the failure has to name.
    struct Case {
        const char* name;
        std::function<void()> make;
        QString path;
    };
    const QString lock = SingleInstanceLock::lockFilePath(data);
    const Case cases[] = {
        {"a folder in place of the lock file", [&] { ASSERT_TRUE(QDir().mkpath(lock)); }, lock},
        {"a file in place of the data folder",
         [&] {
             QFile file(data);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         data},
    };
    for (const Case& c : cases) {
        // The case before may have left a folder or a file at this path. Each of these two calls
        // clears one kind, and both do nothing if it is absent.
        QDir(data).removeRecursively();
        QFile::remove(data);
        // An ASSERT inside the lambda only leaves the lambda, so the wrapper is what stops the
        // test when the obstacle could not be set up.
        ASSERT_NO_FATAL_FAILURE(c.make()) << c.name;
        const auto taken = SingleInstanceLock::acquire(data);
        ASSERT_FALSE(taken) << c.name;
        EXPECT_EQ(taken.error().kind, Kind::couldNotTake) << c.name;
        EXPECT_EQ(taken.error().path, lock) << c.name;
        // With a file in place of the data folder, error().path still names the lock file, so the
        // reason has to name the folder. In the other case the two paths are equal and the check
        // above covers it.
        EXPECT_TRUE(taken.error().reason.contains(c.path) || c.path == lock)
            << c.name << ": " << taken.error().reason.toStdString();
        EXPECT_FALSE(taken.error().reason.isEmpty()) << c.name;
        EXPECT_FALSE(SingleInstanceLock::isHeld(data)) << c.name;
    }
}

// Where the lock file cannot be written (a read-only data folder, which the database then reports), the
// folder's own lock still keeps a second instance out.
TEST_F(SingleInstanceLockFixture, AReadOnlyDataFolderStillHasOneHolder) {
    // The mounts below stay in a private mount namespace; making the tree private as well keeps
    // them from spreading back to the system's own.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount table here (needs the privilege to make one)";
    ASSERT_TRUE(QDir().mkpath(data));
    const QByteArray folder = QFile::encodeName(data);
    // Binding the folder onto itself turns it into a mount point, so the next call can make just
    // this folder read-only. Unlike file modes, a read-only mount also stops root, which these
    // calls need to run as.
    ASSERT_EQ(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);

    auto first = SingleInstanceLock::acquire(data);
    ASSERT_TRUE(first) << first.error().reason.toStdString();
    // Shows that the read-only mount took effect and the lock really is held without its file.
    EXPECT_FALSE(QFile::exists(SingleInstanceLock::lockFilePath(data)));
    EXPECT_TRUE(SingleInstanceLock::isHeld(data));
    const auto second = SingleInstanceLock::acquire(data);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, Kind::heldByAnotherInstance);
    first->reset();
    EXPECT_FALSE(SingleInstanceLock::isHeld(data));
    EXPECT_TRUE(SingleInstanceLock::acquire(data));
}
