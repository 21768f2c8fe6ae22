#pragma once

#include "commands/ParserService.h"

#include <functional>

class TasksManager;

namespace VoiceTaskStore {
// The task store as the voice commands use it. A late title touches only the title and its time: a status,
// bookmark, description or order edited while the model thought stays, and a task deleted meanwhile is
// not brought back. showTasks brings the tasks screen up.
ParserService::Tasks hooks(TasksManager& tasks, std::function<void()> showTasks);
} // namespace VoiceTaskStore
