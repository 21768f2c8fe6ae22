/*
 * Drives the hooks through which voice parsing writes tasks, and checks that they respect changes
 * made elsewhere between two hook calls. The task is added through the hooks, then edited and
 * later deleted directly in the store, and after each of these steps the hooks retitle it by its
 * id.
 */
#include "commands/VoiceTaskStore.h"
#include "support/FakeClock.h"
#include "support/TestServices.h"
#include "tasks/TasksManager.h"

#include <gtest/gtest.h>

namespace {

TEST(VoiceTaskStore, ALateTitleKeepsEditsMadeMeanwhileAndSkipsADeletedTask) {
    TestServices services{AppServices::Layer::storage};
    FakeClock clock;
    TasksManager store(services.database(), services.defaults(), services.notifications(), clock);
    int shown = 0;
    const ParserService::Tasks hooks = VoiceTaskStore::hooks(store, [&shown] { ++shown; });

    const std::optional<TaskList> list = hooks.activeTaskList();
    ASSERT_TRUE(list);
    TaskItem task{.id = QUuid::createUuid(),
                  .title = "call bo",
                  .description = "call bo",
                  .createdAt = clock.now(),
                  .updatedAt = clock.now(),
                  .listId = list->id};
    ASSERT_TRUE(hooks.addTask(task));
    // Edited on the tasks screen while the model was still answering.
    TaskItem edited = *store.taskById(task.id);
    // Three fields other than the title are changed, so a retitle that wrote back the task as it
    // was first added would fail the checks below.
    edited.status = TaskStatus::done;
    edited.isBookmarked = true;
    edited.description = "call Bo about the lease";
    ASSERT_TRUE(store.saveTask(edited));

    ASSERT_TRUE(hooks.retitle(task.id, "Call Bo", clock.now()));
    const TaskItem stored = *store.taskById(task.id);
    EXPECT_EQ(stored.title, "Call Bo");
    EXPECT_EQ(stored.status, TaskStatus::done);
    EXPECT_TRUE(stored.isBookmarked);
    EXPECT_EQ(stored.description, "call Bo about the lease");

    ASSERT_TRUE(store.deleteTask(task.id));
    EXPECT_FALSE(hooks.retitle(task.id, "Again", clock.now()));
    EXPECT_FALSE(store.taskById(task.id));
    hooks.showTasks();
    EXPECT_EQ(shown, 1);
}

} // namespace
