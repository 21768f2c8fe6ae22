// The Hub tab of the running program: a search for "task" lists the active list's example task with the
// phrase that inserts it, and the tools section's link leads to the Settings tab.
#include "support/AccessibleWindows.h"
#include "support/RunningProgram.h"
#include "support/SqlProbe.h"

#include <QUuid>

#include <gtest/gtest.h>

TEST(HubInTheSession, SearchingTaskShowsTheExampleTaskAndToolsOpensSettings) {
    {
        RunningProgram first;
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.showsButton("Hub")) << "no Hub tab";
        ASSERT_TRUE(first.stop());
    }
    // The example task on top of the active list, as the first start's demo data leaves it.
    {
        SqlProbe sql(databasePath());
        const QString list = sql.value("SELECT id FROM task_lists ORDER BY created_at DESC LIMIT 1");
        ASSERT_FALSE(list.isEmpty());
        if (sql.value("SELECT COUNT(*) FROM tasks WHERE title = 'Example Task'") == "0") {
            ASSERT_TRUE(sql.exec(
                QString("UPDATE tasks SET sort_order = sort_order + 1 WHERE list_id = '%1'").arg(list)));
            ASSERT_TRUE(sql.exec(
                QString("INSERT INTO tasks (id, list_id, title, description, status, sort_order, created_at, "
                        "updated_at) VALUES ('%1', '%2', 'Example Task', 'Add WebSocket support for push "
                        "notifications.', 'To Do', 0, '2026-12-01 10:00:00', '2026-12-01 10:00:00')")
                    .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), list)));
        }
    }

    RunningProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.press("Hub")) << "no Hub tab";
    ASSERT_TRUE(program.setText("Search commands...", "task"));
    EXPECT_TRUE(program.showsLabel("Example Task"));
    EXPECT_TRUE(program.showsLabel("tolva insert task 1"));

    // The sidebar has a "Tools" tab too: the link is the one in the tools section.
    ASSERT_TRUE(RunningProgram::until([&] {
        return AccessibleWindows::pressButtonWithin(program.pid(), "AI Tools & Assistants", "Tools");
    }));
    EXPECT_TRUE(program.showsButton("Check Updates")) << "the Settings tab did not open";
}
