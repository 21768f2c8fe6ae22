// The tasks screen with 2,000 tasks in the active list and 20 tags: a reload of the lists and the active
// list's tasks and tags, adding a task on top, a drag move, and the tag menu's counts with a tag filter.
#include "core/StoredValue.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "tasks/TasksManager.h"
#include "tasks/TasksViewModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>

namespace {

// With the 20 tags below, handed out in turn, each tag ends up on 100 tasks.
constexpr int taskCount = 2000;
constexpr int tagCount = 20;

// The managers are given references to the members above them, so the order of declaration
// matters: tasks is destroyed before the defaults, the database and the notification center, and
// the folder goes last.
struct Store {
    QTemporaryDir folder;
    Owned<NotificationCenter> notifications{std::make_unique<NotificationCenter>()};
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<TasksManager> tasks;
    // The list that the constructor fills and that BM_AddOnTop adds to; both must use the active
    // one, as that is the list the benchmarks are about.
    QUuid list;

    Store() {
        database = std::make_unique<DatabaseManager>(folder.path());
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        tasks = std::make_unique<TasksManager>(*database, *defaults, *notifications, Clock::system());
        // Read without a check: a new store must already have an active list once its manager is
        // built.
        list = tasks->activeTaskList()->id;
        sqlite3* db = database->db();
        // The 20 tags, 2,000 tasks and 2,000 links go into one transaction, which spares a commit
        // for each of the 4,020 statements.
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        // The tags come before the tasks because the link insert further down looks a tag up by
        // name and would add no row if the tag were not there yet.
        for (int t = 0; t < tagCount; ++t)
            sqlite3_exec(db,
                         QString("INSERT INTO tags VALUES ('%1', 'Tag %2', 'ant', 'red', 0, 0);")
                             .arg(StoredValue::uuidText(QUuid::createUuid()))
                             .arg(t)
                             .toUtf8()
                             .constData(),
                         nullptr, nullptr, nullptr);
        for (int i = 0; i < taskCount; ++i) {
            const QString id = StoredValue::uuidText(QUuid::createUuid());
            // arg() replaces every place of the same number, so %3 fills the title, the
            // description and the number after %5. For i = 21 the row gets 'Task 21', 'Done' (21 %
            // 3 is 0), 1 (21 % 7 is 0) and 21.
            sqlite3_exec(
                db,
                QString("INSERT INTO tasks VALUES ('%1', '%2', 'Task %3', 'A description of task %3', "
                        "'%4', %5, %3, '2026-01-01 10:00:00', '2026-01-01 10:00:00');")
                    .arg(id, StoredValue::uuidText(list))
                    .arg(i)
                    .arg(i % 3 == 0 ? "Done" : "To Do")
                    .arg(i % 7 == 0 ? 1 : 0)
                    .toUtf8()
                    .constData(),
                nullptr, nullptr, nullptr);
            // The tag's id was not kept when it was made, so the SELECT finds it by name. Task 21
            // gets 'Tag 1'; the comparison is exact, so 'Tag 10' is not taken as well.
            sqlite3_exec(db,
                         QString("INSERT INTO task_tags SELECT '%1', id FROM tags WHERE name = 'Tag %2';")
                             .arg(id)
                             .arg(i % tagCount)
                             .toUtf8()
                             .constData(),
                         nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    }
};

void BM_Reload(benchmark::State& state) {
    Store store;
    TasksViewModel model(*store.tasks, nullptr, Clock::system());
    for (auto _ : state) {
        // The lists are loaded again inside the timing, and the shown tasks are asked for
        // afterwards so that they come from this reload.
        model.loadLists();
        benchmark::DoNotOptimize(model.displayedTasks());
    }
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond);

void BM_AddOnTop(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        const QDateTime now = QDateTime::currentDateTime();
        // A new id each round keeps the rows apart. The added tasks are not removed, so the list
        // grows by one with every successful round.
        benchmark::DoNotOptimize(store.tasks->addTask(TaskItem{.id = QUuid::createUuid(),
                                                               .title = "new",
                                                               .createdAt = now,
                                                               .updatedAt = now,
                                                               .listId = store.list}));
    }
}
BENCHMARK(BM_AddOnTop)->Unit(benchmark::kMillisecond);

// Moves one task at a time to the last place, index 1999, from a starting place that changes each
// round.
void BM_DragMove(benchmark::State& state) {
    Store store;
    int source = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.tasks->moveTasks({source}, taskCount - 1));
        // 17 shares no factor with 2,000, so the source passes through every index before one
        // comes again: 0, 17, 34, up to 1989, then 2006 % 2000 = 6.
        source = (source + 17) % taskCount;
    }
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMillisecond);

void BM_TagCountsAndFilter(benchmark::State& state) {
    Store store;
    TasksViewModel model(*store.tasks, nullptr, Clock::system());
    for (auto _ : state) {
        // The counts are added up and the sum handed to DoNotOptimize below, so the compiler
        // cannot drop them as unused.
        int total = model.visibleTaskCount();
        for (int t = 0; t < tagCount; ++t)
            total += model.tagTaskCount(QString("Tag %1").arg(t));
        // Nothing clears the selection, so from the second round on the counts above are taken
        // with this tag already selected. "Tag 3" is on the 100 tasks whose index leaves 3 when
        // divided by 20.
        model.setSelectedTag("Tag 3");
        benchmark::DoNotOptimize(model.displayedTasks());
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TagCountsAndFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The view model is used without a window, so no GUI application is needed.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
