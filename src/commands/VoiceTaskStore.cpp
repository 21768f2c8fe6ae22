/*
 * Adapts TasksManager to the callbacks the voice commands call, turning its optional results into
 * plain success flags. The callbacks hold the manager by reference, so it must outlive them.
 */
#include "commands/VoiceTaskStore.h"

#include "tasks/TasksManager.h"

namespace VoiceTaskStore {

ParserService::Tasks hooks(TasksManager& tasks, std::function<void()> showTasks) {
    return {
        .activeTaskList = [&tasks] { return tasks.activeTaskList(); },
        .addTask = [&tasks](const TaskItem& task) { return tasks.addTask(task).has_value(); },
        .retitle =
            [&tasks](const QUuid& id, const QString& title, const QDateTime& updatedAt) {
                // Loaded when the title arrives, not when it was requested, so the save below
                // writes back the current values of the other fields.
                std::optional<TaskItem> task = tasks.taskById(id);
                if (!task)
                    return false;
                task->title = title;
                task->updatedAt = updatedAt;
                return tasks.saveTask(*task).has_value(); // announces the change and refreshes the statistics
            },
        .storeChanged = {},
        .showTasks = std::move(showTasks)};
}

} // namespace VoiceTaskStore
