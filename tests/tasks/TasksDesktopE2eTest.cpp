// The Tasks tab of the program in the desktop session, used as a new user would: tasks made with the
// header's button land on top of the "Default" list, a click on a circle finishes one and the activity
// statistics follow; a renamed task keeps its place and a deleted one is confirmed with Return and the
// rest renumbered. The database file is read after the program has quit.
#include "storage/DataFolder.h"
#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"
#include "support/SqlProbe.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TasksInTheSession : public ::testing::Test {
protected:
    void SetUp() override {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(CORVELLAN_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(5000));
        ASSERT_TRUE(press("Tasks", 60000)) << "no Tasks tab";
        ASSERT_TRUE(QTest::qWaitFor([&] { return labelsInclude("Task", "No tasks added yet"); }, 20000));
    }
    void TearDown() override { quit(); }

    void quit() {
        if (program.state() == QProcess::NotRunning)
            return;
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
    }
    bool press(const QString& name, int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return AccessibleWindows::pressButton(program.processId(), name); },
                               timeoutMs);
    }
    bool labelsInclude(const QString& button, const QString& label) {
        const auto labels = AccessibleWindows::labelsBesideButton(program.processId(), button);
        return labels && labels->contains(label);
    }
    void addTask(const QString& title) {
        ASSERT_TRUE(press("Task"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return AccessibleWindows::setText(program.processId(), "Task title", title); }, 10000));
        ASSERT_TRUE(press("Create"));
        ASSERT_TRUE(press(title)) << "no row for " << title.toStdString(); // opens it in the editor
        ASSERT_TRUE(press("Cancel"));
    }
    static QStringList rows(const QString& sql) {
        return SqlProbe(QDir(DataFolder::path()).filePath("app.sqlite3")).rows(sql);
    }

    QProcess program;
};

} // namespace

TEST_F(TasksInTheSession, NewTasksGoOnTopAndAFinishedOneReachesTheStatistics) {
    addTask("Buy milk");
    addTask("Call the bank");
    // The circle of the top row; a done task's circle reads "Mark as to do".
    ASSERT_TRUE(press("Mark as done"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !rows("SELECT 1 FROM tasks WHERE status = 'Done'").isEmpty(); }, 10000));
    quit();
    EXPECT_EQ(rows("SELECT l.name, t.title, t.sort_order, t.status FROM tasks t JOIN task_lists l ON "
                   "l.id = t.list_id ORDER BY t.sort_order"),
              (QStringList{"Default|Call the bank|0|Done", "Default|Buy milk|1|To Do"}));
    EXPECT_EQ(rows("SELECT tasks_created, tasks_completed FROM activity_stats WHERE id = 1"),
              QStringList{"2|1"});
}

// Disabled: the reopened task's editor offers "Save", which is not yet found over the accessibility bus.
TEST_F(TasksInTheSession, DISABLED_ARenamedTaskKeepsItsPlaceAndADeletionIsConfirmedWithReturn) {
    for (const char* title : {"one", "two", "three"})
        addTask(title); // three, two, one from the top
    ASSERT_TRUE(press("two"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AccessibleWindows::setText(program.processId(), "Task title", "two renamed"); }, 10000));
    ASSERT_TRUE(press("Save"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rows("SELECT sort_order FROM tasks WHERE title = 'two renamed'") == QStringList{"1"}; },
        10000));

    QTest::qWait(1000);                // the closed editor, with a delete button of its own, is gone
    ASSERT_TRUE(press("Delete task")); // the top row's
    const auto card = [] { return runProgram("xdotool", {"search", "--name", "^Delete Task\\?$"}); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return card().succeeded(); }, 10000));
    const QString window = QString::fromUtf8(card().output).section('\n', 0, 0).trimmed();
    ASSERT_TRUE(runProgram("xdotool", {"windowfocus", "--sync", window, "key", "Return"}).succeeded());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rows("SELECT COUNT(*) FROM tasks") == QStringList{"2"}; }, 10000));
    quit();
    EXPECT_EQ(rows("SELECT title, sort_order FROM tasks ORDER BY sort_order"),
              (QStringList{"two renamed|0", "one|1"}));
}
