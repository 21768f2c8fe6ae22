// The program started on a good database it cannot open for a passing reason (another program holds it,
// the disk is full, the folder is read-only): it says what happened with Retry and Quit, renames nothing,
// and Retry opens the same file once the cause is gone.
#include "storage/DatabaseManager.h"

#include "support/AccessibleWindows.h"
#include "support/RunningProgram.h"
#include "support/SqlProbe.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <sched.h>

#include <functional>
#include <memory>

namespace {

QString folder() {
    return QDir::home().filePath(".corvellan");
}

QString databaseFile() {
    return QDir(folder()).filePath("app.sqlite3");
}

QByteArray databaseBytes() {
    QFile file(databaseFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files beside the database other than its own journal and index: a renamed copy would be one.
QStringList filesBeside() {
    QStringList names = QDir(folder()).entryList({"app.sqlite3?*"}, QDir::Files, QDir::Name);
    names.removeIf([](const QString& name) {
        return name == "app.sqlite3-wal" || name == "app.sqlite3-shm" || name == "app.sqlite3-journal";
    });
    return names;
}

// This test's own mount table, inherited by the program it starts and seen by nothing else; it goes with
// the test process. Mounting needs the privilege to make one.
bool privateMounts() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A good database with a row the user made, closed so everything is in the main file.
void writeDatabase() {
    DatabaseManager manager(folder());
    ASSERT_NE(manager.db(), nullptr);
    ASSERT_TRUE(SqlProbe(manager.db()).exec("CREATE TABLE kept (x TEXT); INSERT INTO kept VALUES ('mine');"));
}

// The state a cause leaves; undo() takes it away.
struct Cause {
    const char* name;
    const char* words; // what the dialog says
    std::function<void(Cause&)> make;
    std::function<void()> undo;
};

void holdWithAnotherConnection(Cause& cause) {
    ASSERT_NO_FATAL_FAILURE(writeDatabase());
    auto holder = std::make_shared<SqlProbe>(databaseFile());
    ASSERT_TRUE(holder->exec("BEGIN EXCLUSIVE; INSERT INTO kept VALUES ('held');"));
    cause.undo = [holder] { EXPECT_TRUE(holder->exec("COMMIT;")); };
}

void fillTheDisk(Cause& cause) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder()).constData(), "tmpfs", 0, "size=1m"), 0);
    ASSERT_NO_FATAL_FAILURE(writeDatabase());
    QFile filler(QDir(folder()).filePath("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    ASSERT_LT(QStorageInfo(folder()).bytesAvailable(), 4096);
    cause.undo = [path = filler.fileName()] { EXPECT_TRUE(QFile::remove(path)); };
}

void makeReadOnly(Cause& cause) {
    ASSERT_NO_FATAL_FAILURE(writeDatabase());
    const QByteArray path = QFile::encodeName(folder());
    ASSERT_EQ(::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    cause.undo = [path] {
        EXPECT_EQ(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0);
    };
}

class PassingDatabaseFailure : public ::testing::TestWithParam<Cause> {};

} // namespace

TEST_P(PassingDatabaseFailure, TheUserIsToldNothingIsRenamedAndRetryOpensTheSameFileOnceTheCauseIsGone) {
    if (!privateMounts())
        GTEST_SKIP() << "no private mount table here (needs the privilege to make one)";
    Cause cause = GetParam();
    ASSERT_NO_FATAL_FAILURE(cause.make(cause));
    const QByteArray bytes = databaseBytes();
    ASSERT_FALSE(bytes.isEmpty());

    RunningProgram program;
    ASSERT_TRUE(program.start());
    std::optional<QStringList> labels;
    ASSERT_TRUE(RunningProgram::until([&] {
        labels = AccessibleWindows::labelsBesideButton(program.pid(), "Retry");
        return labels.has_value();
    })) << "no dialog with a Retry button";
    const QString text = labels->join(' ');
    EXPECT_TRUE(text.contains(cause.words)) << text.toStdString();
    EXPECT_TRUE(text.contains(databaseFile())) << text.toStdString();
    EXPECT_TRUE(AccessibleWindows::labelsBesideButton(program.pid(), "Quit").has_value());
    EXPECT_EQ(databaseBytes(), bytes);
    EXPECT_EQ(filesBeside(), QStringList());

    cause.undo();
    ASSERT_TRUE(program.press("Retry"));
    ASSERT_TRUE(RunningProgram::until(
        [&] { return !AccessibleWindows::labelsBesideButton(program.pid(), "Retry").has_value(); }));
    ASSERT_TRUE(RunningProgram::until([&] {
        return SqlProbe(databaseFile()).value("SELECT COUNT(*) FROM tool_settings") == "5";
    })) << "the program did not open the database";
    EXPECT_TRUE(program.isRunning());
    EXPECT_TRUE(SqlProbe(databaseFile()).rows("SELECT x FROM kept").startsWith("mine"));
    EXPECT_EQ(filesBeside(), QStringList());
    EXPECT_TRUE(program.stop());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PassingDatabaseFailure,
    ::testing::Values(Cause{"in_use", "is in use by another program", holdWithAnotherConnection, {}},
                      Cause{"disk_full", "the disk is full", fillTheDisk, {}},
                      Cause{"read_only", "cannot be written", makeReadOnly, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PassingDatabaseFailureQuit, QuitEndsTheProgramAndLeavesTheFileAsItWas) {
    Cause cause{};
    ASSERT_NO_FATAL_FAILURE(holdWithAnotherConnection(cause));
    const QByteArray bytes = databaseBytes();

    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Quit"));
    ASSERT_TRUE(RunningProgram::until([&] { return !program.isRunning(); }));
    EXPECT_TRUE(program.exitedCleanly());
    EXPECT_EQ(databaseBytes(), bytes);
    EXPECT_EQ(filesBeside(), QStringList());
    cause.undo();
}
