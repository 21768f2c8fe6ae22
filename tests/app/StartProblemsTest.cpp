// What the program says when it cannot start as it should: each message names the path and says why.
#include "app/StartProblems.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(StartProblems, TheLockMessagesTellAnotherInstanceFromALockThatCannotBeTaken) {
    const QString data = QDir::home().filePath(".corvellan");
    auto held = SingleInstanceLock::acquire(data);
    ASSERT_TRUE(held);
    // The first lock is still held, and a second attempt fails even within the same process, so
    // one test can play both instances.
    const auto busy = SingleInstanceLock::acquire(data);
    ASSERT_FALSE(busy);
    EXPECT_EQ(StartProblems::lockMessage(busy.error()).toStdString(),
              "Corvellan is already running: another instance holds the lock " + data.toStdString() +
                  "/instance.lock.");
    // Given up before the file is replaced, so the next failure cannot come from a holder.
    held->reset();

    // A folder where the lock file belongs makes taking the lock fail, for root too, whom
    // permission bits would not stop. The file has to go first, since mkpath() cannot put a folder
    // over it.
    ASSERT_TRUE(QFile::remove(SingleInstanceLock::lockFilePath(data)));
    ASSERT_TRUE(QDir().mkpath(SingleInstanceLock::lockFilePath(data)));
    const auto broken = SingleInstanceLock::acquire(data);
    ASSERT_FALSE(broken);
    EXPECT_EQ(StartProblems::lockMessage(broken.error()).toStdString(),
              "Corvellan cannot start: the lock " + data.toStdString() +
                  "/instance.lock could not be taken: Is a directory.");
}

// A run through sudo that kept the user's environment leaves folders of root's in the user's home.
TEST(StartProblems, FoldersOfAnotherUserAreNamed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    const QStringList places = StartProblems::privatePlaces();
    for (const QString& place : places)
        EXPECT_TRUE(place.startsWith(QDir::homePath()) ||
                    place.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")))
            << place.toStdString();
    // The baseline: nothing counts as foreign until the two folders below change hands.
    EXPECT_EQ(StartProblems::foreignPlaces(places), std::nullopt);

    const QString data = QDir::home().filePath(".corvellan");
    const QString temporary = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/corvellan";
    for (const QString& folder : {data, temporary}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        // The test runs as user 0 here, so a non-zero id makes the folder another user's.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }
    const auto message = StartProblems::foreignPlaces(places);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->contains("belong to another user")) << message->toStdString();
    // The line break pins the end of the path: a line for ".corvellan/recordings" alone would not
    // match.
    EXPECT_TRUE(message->contains(data + "\n")) << message->toStdString();
    EXPECT_TRUE(message->contains(temporary + "\n")) << message->toStdString();
    EXPECT_FALSE(message->contains(data + "/recordings")) << "missing places are not named";
}
