#include "tasks/views/TasksEnvironment.h"

#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "providers/ProviderVerification.h"
#include "tags/TagsManager.h"
#include "tasks/TasksAPI.h"
#include "tasks/TasksManager.h"

TasksEnvironment TasksEnvironment::shared() {
    return TasksEnvironment{.tasks = TasksManager::shared(),
                            .generator = SharedInstance<TasksAPI>::find(),
                            .tags = TagsManager::shared(),
                            .defaults = UserDefaults::shared(),
                            .pasteboard = Pasteboard::shared(),
                            .clock = Clock::system(),
                            .openProviderSettings = {},
                            .afterGeneration = {},
                            .takePendingTaskText = {}};
}

bool TasksEnvironment::openAIVerified() const {
    return defaults.boolValue(ProviderVerification::verifiedKey("openai"));
}
