/*
 * Checks time and private file storage: a hand-driven clock whose timers fire while advance moves
 * it, the system clock driven by a Qt event loop, and the per-user folder for temporary files. The
 * folder tests work on the real file system under XDG_RUNTIME_DIR and the home folder.
 */
#include "platform/PrivateTemporaryFolder.h"
#include "platform/SystemClock.h"
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(FakeClock, TimersFireInDueOrderAsTimeAdvances) {
    FakeClock clock;
    QStringList fired;
    auto debounce = clock.makeTimer([&] { fired << QString("debounce@%1").arg(clock.monotonicMs()); });
    auto tick = clock.makeTimer([&] { fired << QString("tick@%1").arg(clock.monotonicMs()); }, true);
    tick->start(100);
    debounce->start(250);
    clock.advance(150);
    // At 150 ms the debounce had 100 ms to go; started again with 260 it is due at 150 + 260 =
    // 410, so it fires once there and not at 250.
    debounce->start(260); // restarting pushes the deadline back
    clock.advance(300);

    EXPECT_EQ(fired, (QStringList{"tick@100", "tick@200", "tick@300", "tick@400", "debounce@410"}));
    EXPECT_EQ(clock.monotonicMs(), 450);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 1, 15), QTime(9, 30)).addMSecs(450));
    EXPECT_FALSE(debounce->isActive());
    EXPECT_TRUE(tick->isActive());
    // The debounce timer still exists but has fired, so only the repeating tick counts as active;
    // destroying it must take it off the clock.
    tick.reset();
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(SystemClock, TimerRunsFromTheEventLoopAndMonotonicTimeAdvances) {
    Clock& clock = Clock::system();
    const qint64 before = clock.monotonicMs();
    bool fired = false;
    QEventLoop loop;
    auto timer = clock.makeTimer([&] {
        fired = true;
        loop.quit();
    });
    timer->start(20);
    // Bounds the wait: if the timer never fires, the loop ends after two seconds and the check on
    // fired fails instead of the test hanging.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.monotonicMs() - before, 20);
}

TEST(PrivateTemporaryFolder, IsOwnedByTheUserWithMode0700AndRepairsLooseModes) {
    auto folder = PrivateTemporaryFolder::path();
    ASSERT_TRUE(folder.has_value()) << folder.error().toStdString();
    EXPECT_TRUE(folder->startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(QFile::encodeName(*folder).constData(), 0755);
    // Asking for the path again is what puts the mode back from 0755 to 0700.
    ASSERT_TRUE(PrivateTemporaryFolder::path().has_value());
    ASSERT_EQ(::stat(QFile::encodeName(*folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PrivateTemporaryFolder, RefusesASymbolicLinkInItsPlace) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString elsewhere = QDir::home().filePath("elsewhere");
    QDir().mkpath(elsewhere);
    // The link can be made only while nothing else has this name in the runtime folder.
    ASSERT_TRUE(QFile::link(elsewhere, runtime + "/corvellan"));
    EXPECT_FALSE(PrivateTemporaryFolder::path().has_value());
}

TEST(PrivateTemporaryFolder, FallsBackToTheCacheFolderWithoutARuntimeFolder) {
    qputenv("XDG_RUNTIME_DIR", "");
    auto folder = PrivateTemporaryFolder::filePath("recording.wav");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, QDir::home().filePath(".cache/corvellan/tmp/recording.wav"));
}
