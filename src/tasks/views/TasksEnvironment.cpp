/*
 * Looks up the stored verification flag for OpenAI; nothing is checked online here.
 */
#include "tasks/views/TasksEnvironment.h"

#include "platform/UserDefaults.h"
#include "providers/ProviderVerification.h"

bool TasksEnvironment::openAIVerified() const {
    return defaults.boolValue(ProviderVerification::verifiedKey("openai"));
}
