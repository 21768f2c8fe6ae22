#include "tasks/TasksFixture.h"

#include "core/Notifications.h"
#include "storage/SchemaSteps.h"
#include "storage/SqliteStatement.h"
#include "support/NotificationRecorder.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using TasksStore = TasksFixture;

TEST_F(TasksStore, SchemaStepMakesBothTablesAndBringsAnOldListTableUpToDate) {
    EXPECT_EQ(sql.columns("task_lists"),
              (QStringList{"id", "name", "created_at", "updated_at", "original_prompt", "specification"}));
    EXPECT_EQ(sql.columns("tasks"), (QStringList{"id", "list_id", "title", "description", "status",
                                                 "is_bookmarked", "sort_order", "created_at", "updated_at"}));

    const auto step = std::find_if(schemaSteps().begin(), schemaSteps().end(),
                                   [](const SchemaStep& candidate) { return candidate.name == "tasks"; });
    ASSERT_NE(step, schemaSteps().end());
    SqlProbe old(QDir::temp().filePath(
        QString("old-tasks-%1.sqlite3").arg(QUuid::createUuid().toString(QUuid::Id128))));
    ASSERT_TRUE(
        old.exec("CREATE TABLE task_lists (id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at TEXT NOT "
                 "NULL, updated_at TEXT NOT NULL)"));
    ASSERT_TRUE(old.exec("INSERT INTO task_lists VALUES ('L', 'Old', 'a', 'b')"));
    ASSERT_TRUE(step->apply(old.handle()));
    ASSERT_TRUE(step->apply(old.handle())); // harmless when repeated
    EXPECT_EQ(old.columns("task_lists").mid(4), (QStringList{"original_prompt", "specification"}));
    EXPECT_EQ(old.rows("SELECT name FROM task_lists"), QStringList{"Old"});
    EXPECT_EQ(old.columns("tasks").size(), 9);
}

TEST_F(TasksStore, LoadingPicksTheActiveListFromTheStoredKey) {
    struct Case {
        const char* name;
        bool withLists;
        std::optional<QString> stored; // "older", "gone", or a literal
        std::optional<QString> active; // list name
    };
    const Case cases[] = {
        {"empty database", false, std::nullopt, "Default"},
        {"no key", true, std::nullopt, "Newer"},
        {"not an id", true, "work", "Newer"},
        {"a valid id", true, "older", "Older"},
        {"an id of no list", true, "gone", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        ASSERT_TRUE(sql.exec("DELETE FROM task_lists"));
        QUuid older;
        if (c.withLists) {
            older = addList("Older", "2026-01-01 10:00:00");
            addList("Newer", "2026-01-03 10:00:00");
        }
        const QString gone = idText(QUuid::createUuid());
        if (!c.stored)
            defaults().remove(TasksManager::activeListKey);
        else
            defaults().setValue(TasksManager::activeListKey, *c.stored == "older"  ? idText(older)
                                                             : *c.stored == "gone" ? gone
                                                                                   : *c.stored);
        make();
        const auto active = store->activeTaskList();
        EXPECT_EQ(active ? std::optional(active->name) : std::nullopt, c.active);
        if (active)
            EXPECT_EQ(activeKey(), idText(active->id));
        else
            EXPECT_EQ(activeKey(), gone); // kept, also over a restart
        make();
        EXPECT_EQ(store->activeTaskList().has_value(), c.active.has_value());
        EXPECT_EQ(store->taskLists().size(), c.withLists ? 2 : 1);
    }
}

TEST_F(TasksStore, RowsThatCannotBeDecodedAreSkippedAndDatesAreLocalText) {
    const QUuid list = addList("L");
    make();
    addTaskRow(list, "good", 0, "In Progress");
    addTaskRow(list, "wrong case", 1, "in progress");
    ASSERT_TRUE(
        sql.exec(QString("INSERT INTO tasks VALUES ('nope', '%1', 'bad id', '', 'Done', 0, 2, 'a', 'a')")
                     .arg(idText(list))));
    ASSERT_TRUE(sql.exec(QString("INSERT INTO tasks SELECT '%1', '%2', 'no date', NULL, 'Done', 1, 3, "
                                 "'2026-01-02 08:00:00', '2026-01-02 08:00:00'")
                             .arg(idText(QUuid::createUuid()), idText(list))));
    ASSERT_TRUE(sql.exec(QString("UPDATE tasks SET created_at = 'soon' WHERE title = 'no date'")));

    const QList<TaskItem> tasks = store->tasksInList(list);
    EXPECT_EQ(titlesOf(tasks), (QStringList{"good", "no date"}));
    EXPECT_EQ(tasks[0].status, TaskStatus::inProgress);
    EXPECT_EQ(tasks[0].createdAt, QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    EXPECT_EQ(tasks[1].createdAt, clock.now()); // unparsable reads as now
    EXPECT_EQ(tasks[1].description, "");        // NULL description is empty
    EXPECT_TRUE(tasks[1].isBookmarked);
    EXPECT_EQ(store->taskCounts(), (TasksManager::TaskCounts{2, 1}));

    const QDateTime time(QDate(2026, 7, 4), QTime(23, 5, 9));
    EXPECT_EQ(TasksManager::dateText(time), "2026-07-04 23:05:09");
    EXPECT_EQ(store->parseDate(TasksManager::dateText(time)), time);
}

TEST_F(TasksStore, LoadingAllListsGivesEachTheTasksAndOrderOfItsOwnRead) {
    // Rows of different lists interleaved, out of order, with a tie, a text order and an undecodable row.
    const QUuid first = addList("First", "2026-01-01 10:00:00");
    const QUuid second = addList("Second", "2026-01-02 10:00:00");
    addList("Empty", "2026-01-03 10:00:00");
    make();
    addTaskRow(first, "f2", 2);
    addTaskRow(second, "s1", 1);
    addTaskRow(first, "f0", 0);
    addTaskRow(first, "f1 stored first", 1);
    addTaskRow(second, "s0", 0);
    addTaskRow(first, "f1 stored second", 1);
    ASSERT_TRUE(sql.exec(QString("INSERT INTO tasks VALUES ('%1', '%2', 'text order', '', 'Done', 0, 'x', "
                                 "'2026-01-02 08:00:00', '2026-01-02 08:00:00')")
                             .arg(idText(QUuid::createUuid()), idText(second))));
    ASSERT_TRUE(
        sql.exec(QString("INSERT INTO tasks VALUES ('bad', '%1', 'bad id', '', 'Done', 0, 3, 'a', 'a')")
                     .arg(idText(first))));

    const QList<TaskList> lists = store->loadTaskLists();
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists[0].name, "Empty");
    EXPECT_TRUE(lists[0].tasks.isEmpty());
    for (const TaskList& list : lists.mid(1)) {
        SCOPED_TRACE(list.name.toStdString());
        EXPECT_EQ(list.tasks, store->tasksInList(list.id));
    }
    EXPECT_EQ(titlesOf(lists[2].tasks), (QStringList{"f0", "f1 stored first", "f1 stored second", "f2"}));
    EXPECT_EQ(titlesOf(lists[1].tasks), (QStringList{"s0", "s1", "text order"}));
}

TEST_F(TasksStore, AddingOnTopShiftsTheListInOneStepAndAFailureMovesNothing) {
    const QUuid list = addList("L");
    for (int i = 0; i < 3; ++i)
        addTaskRow(list, QString("t%1").arg(i), i, "To Do", "2025-05-05 05:05:05");
    make();
    QSignalSpy changed(store.get(), &TasksManager::changed);

    ASSERT_TRUE(store->addTask(newTask(list, "new")));
    EXPECT_EQ(orderOf(list), (QStringList{"new:0", "t0:1", "t1:2", "t2:3"}));
    EXPECT_EQ(sql.rows(QString("SELECT DISTINCT updated_at FROM tasks WHERE title LIKE 't%'")),
              QStringList{"2025-05-05 05:05:05"});
    EXPECT_EQ(reported.last(), (TasksManager::TaskCounts{4, 0}));

    ASSERT_TRUE(store->addTask(newTask(list, "five", 5)));
    EXPECT_EQ(orderOf(list), (QStringList{"new:0", "t0:1", "t1:2", "t2:3", "five:5"}));
    EXPECT_EQ(changed.count(), 2);

    // A task of a list that is not stored fails at the foreign key, and the shift is undone with it.
    TaskItem orphan = newTask(QUuid::createUuid(), "orphan");
    EXPECT_FALSE(store->addTask(orphan));
    TaskItem duplicate = newTask(list, "dup");
    duplicate.id = store->tasksInList(list).first().id;
    EXPECT_FALSE(store->addTask(duplicate));
    EXPECT_EQ(orderOf(list), (QStringList{"new:0", "t0:1", "t1:2", "t2:3", "five:5"}));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(TasksStore, DeletingRenumbersAndListsTakeTheirTasksAlong) {
    const QUuid other = addList("Other", "2026-01-01 10:00:00");
    const QUuid active = addList("Active", "2026-01-02 10:00:00");
    QList<QUuid> ids;
    for (int i = 0; i < 4; ++i)
        ids << addTaskRow(active, QString("a%1").arg(i), i, i == 0 ? "Done" : "To Do");
    const QUuid gap = addTaskRow(other, "o0", 0);
    addTaskRow(other, "o1", 1);
    make();
    ASSERT_EQ(store->activeTaskList()->id, active);

    ASSERT_TRUE(store->deleteTask(ids[1]));
    EXPECT_EQ(orderOf(active), (QStringList{"a0:0", "a2:1", "a3:2"}));
    ASSERT_TRUE(store->deleteTask(gap)); // a list that is not active closes its gap too
    EXPECT_EQ(orderOf(other), QStringList{"o1:0"});
    EXPECT_EQ(reported.last(), (TasksManager::TaskCounts{4, 1}));

    NotificationRecorder posted;
    ASSERT_TRUE(store->deleteTaskList(active));
    EXPECT_EQ(sql.value(QString("SELECT COUNT(*) FROM tasks WHERE list_id = '%1'").arg(idText(active))), "0");
    EXPECT_EQ(store->activeTaskList()->name, "Other"); // the newest remaining list
    EXPECT_EQ(activeKey(), idText(other));
    EXPECT_EQ(posted.count(Notifications::activeTaskListChanged), 1);
    EXPECT_EQ(reported.last(), (TasksManager::TaskCounts{1, 0}));

    ASSERT_TRUE(store->deleteTaskList(other));
    EXPECT_FALSE(store->activeTaskList().has_value());
    EXPECT_FALSE(defaults().contains(TasksManager::activeListKey));
}

TEST_F(TasksStore, MovesReorderTheWholeListOrOnlyTheShownPlaces) {
    const QUuid list = addList("L");
    QList<QUuid> ids;
    for (int i = 0; i < 5; ++i)
        ids << addTaskRow(list, QString("t%1").arg(i), i);
    make();
    // A move writes only the rows whose place changed.
    ASSERT_TRUE(sql.exec("CREATE TABLE written (title TEXT)"));
    ASSERT_TRUE(sql.exec("CREATE TRIGGER note_write AFTER UPDATE OF sort_order ON tasks BEGIN "
                         "INSERT INTO written VALUES (new.title); END"));

    ASSERT_TRUE(store->moveTasks({3}, 0));
    EXPECT_EQ(orderOf(list), (QStringList{"t3:0", "t0:1", "t1:2", "t2:3", "t4:4"}));
    EXPECT_EQ(sql.value("SELECT group_concat(title, ',') FROM (SELECT title FROM written ORDER BY title)"),
              "t0,t1,t2,t3");

    // Shown under a filter: t3, t1, t4 (places 0, 2, 4). Moving t4 to the top of the shown ones puts it in
    // place 0; the hidden t0 and t2 stay in places 1 and 3.
    ASSERT_TRUE(store->moveShownTasks({ids[3], ids[1], ids[4]}, {2}, 0));
    EXPECT_EQ(orderOf(list), (QStringList{"t4:0", "t0:1", "t3:2", "t2:3", "t1:4"}));

    EXPECT_EQ(TasksManager::moved(QList<int>{0, 1, 2, 3}, {0, 2}, 4), (QList<int>{1, 3, 0, 2}));
    EXPECT_EQ(TasksManager::moved(QList<int>{0, 1, 2, 3}, {3}, 1), (QList<int>{0, 3, 1, 2}));
}

TEST_F(TasksStore, BookmarksToggleOnlyInTheActiveList) {
    const QUuid other = addList("Other", "2026-01-01 10:00:00");
    const QUuid active = addList("Active", "2026-01-02 10:00:00");
    const QUuid mine = addTaskRow(active, "mine", 0);
    const QUuid foreign = addTaskRow(other, "foreign", 0);
    make();
    clock.advance(60'000);

    EXPECT_FALSE(store->toggleBookmark(foreign));
    EXPECT_FALSE(store->toggleBookmark(QUuid::createUuid()));
    EXPECT_FALSE(store->taskById(foreign)->isBookmarked);
    ASSERT_TRUE(store->toggleBookmark(mine));
    EXPECT_TRUE(store->taskById(mine)->isBookmarked);
    EXPECT_EQ(store->taskById(mine)->updatedAt, clock.now());
    EXPECT_TRUE(reported.isEmpty()); // bookmarks do not change the counts
}

TEST_F(TasksStore, SavingAndListWritesReportFailure) {
    const QUuid list = addList("L");
    make();
    TaskItem task = newTask(list, "t");
    ASSERT_TRUE(store->addTask(task));
    task.status = TaskStatus::done;
    ASSERT_TRUE(store->saveTask(task));
    EXPECT_EQ(reported.last(), (TasksManager::TaskCounts{1, 1}));
    EXPECT_FALSE(store->saveTask(newTask(list, "never stored")));

    TaskList renamed = *store->activeTaskList();
    renamed.name = "";
    renamed.specification = "spec";
    ASSERT_TRUE(store->updateTaskList(renamed));
    EXPECT_EQ(store->activeTaskList()->name, "");
    EXPECT_EQ(store->activeTaskList()->specification, "spec");
    EXPECT_EQ(store->activeTaskList()->originalPrompt, std::nullopt);

    const TaskList generated{.id = QUuid::createUuid(),
                             .name = "Gen",
                             .createdAt = clock.now(),
                             .updatedAt = clock.now(),
                             .originalPrompt = "p"};
    TaskItem bad = newTask(generated.id, "second");
    bad.id = task.id; // collides: the whole list must stay unstored
    EXPECT_FALSE(store->createTaskListWithTasks(generated, {newTask(generated.id, "first", 0), bad}));
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_lists WHERE name = 'Gen'"), "0");
    EXPECT_EQ(store->activeTaskList()->id, list);
    ASSERT_TRUE(store->createTaskListWithTasks(
        generated, {newTask(generated.id, "first", 0), newTask(generated.id, "second", 1)}));
    EXPECT_EQ(store->activeTaskList()->name, "Gen");
    EXPECT_EQ(orderOf(generated.id), (QStringList{"first:0", "second:1"}));
}

TEST_F(TasksStore, AWorkerAddsWhileTheMainThreadReloadsAndChangesArriveOnTheMainThread) {
    make();
    const QUuid list = store->activeTaskList()->id;
    QList<QThread*> signalThreads;
    QObject::connect(
        store.get(), &TasksManager::changed, store.get(),
        [&] { signalThreads.append(QThread::currentThread()); }, Qt::DirectConnection);
    constexpr int count = 40;
    std::atomic<int> failures = 0;
    std::thread worker([&] {
        for (int i = 0; i < count; ++i) {
            if (!store->addTask(newTask(list, QString("w%1").arg(i))))
                ++failures;
        }
    });
    for (int i = 0; i < 200; ++i) {
        for (const TaskList& loaded : store->reloadTaskLists()) {
            // Every read sees a whole list: sort orders 0..n-1 without gaps or doubles.
            for (int position = 0; position < loaded.tasks.size(); ++position)
                EXPECT_EQ(loaded.tasks[position].sortOrder, position);
        }
    }
    worker.join();
    EXPECT_EQ(failures, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(store->tasksInList(list).size(), count);
    EXPECT_EQ(signalThreads.size(), count);
    EXPECT_TRUE(std::all_of(signalThreads.begin(), signalThreads.end(), [](QThread* thread) {
        return thread == QCoreApplication::instance()->thread();
    }));
}

} // namespace

namespace {

TEST(TasksStatistics, TheProgramsStoreHandsItsCountsToTheActivityStatistics) {
    TestServices services{AppServices::Layer::features};
    NotificationRecorder posted;
    TasksManager& store = services.tasks();
    const QUuid list = store.activeTaskList()->id;
    TaskItem task{.id = QUuid::createUuid(), .title = "t", .status = TaskStatus::done, .listId = list};
    ASSERT_TRUE(store.addTask(task));
    task.id = QUuid::createUuid();
    task.status = TaskStatus::todo;
    ASSERT_TRUE(store.addTask(task));
    QCoreApplication::processEvents();
    SqlProbe sql(services.database().db());
    EXPECT_EQ(sql.rows("SELECT tasks_created, tasks_completed FROM activity_stats WHERE id = 1"),
              QStringList{"2|1"});
    EXPECT_GE(posted.count(Notifications::tasksStatsUpdated), 1);
}

} // namespace

// A refused change says which kind of failure it was, and the stored task stays as it was.
TEST_F(TasksStore, AFailedChangeNamesItsKindAndKeepsTheTask) {
    const QUuid list = addList("Errands");
    const QUuid other = addList("Elsewhere");
    const QUuid kept = addTaskRow(list, "kept", 0);
    const QUuid away = addTaskRow(other, "away", 0);
    make();
    store->setActiveList(list);
    TaskItem edited = *store->taskById(kept);
    edited.title = "changed";
    TaskItem gone = edited;
    gone.id = QUuid::createUuid();
    ASSERT_TRUE(sql.exec("CREATE TRIGGER noEdit BEFORE UPDATE ON tasks WHEN OLD.title = 'kept' "
                         "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER noDelete BEFORE DELETE ON tasks BEGIN SELECT RAISE(ABORT, 'no'); END"));
    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER noList BEFORE INSERT ON task_lists BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const struct {
        const char* change;
        std::function<TasksManager::Result<void>()> run;
        QString expected;
    } cases[] = {
        {"a save of a task that is gone", [&] { return store->saveTask(gone); }, "notFound"},
        {"a bookmark of a task outside the active list", [&] { return store->toggleBookmark(away); },
         "notFound"},
        {"a refused save", [&] { return store->saveTask(edited); }, "updateFailed"},
        {"a refused bookmark", [&] { return store->toggleBookmark(kept); }, "updateFailed"},
        {"a refused delete", [&] { return store->deleteTask(kept); }, "deleteFailed"},
        {"a task on top of a refused shift", [&] { return store->addTask(newTask(list, "new")); },
         "insertFailed"},
        {"a refused new list",
         [&] { return store->createTaskList({.id = QUuid::createUuid(), .name = "New"}); }, "insertFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const TasksManager::Result<void> result = c.run();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().caseName(), c.expected);
        EXPECT_EQ(orderOf(list), QStringList{"kept:0"});
        EXPECT_EQ(sql.rows("SELECT COUNT(*) FROM task_lists"), QStringList{"2"});
    }
}
