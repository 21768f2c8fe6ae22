#pragma once

#include <QString>

#include <functional>

class Clock;
class Pasteboard;
class TagsManager;
class TasksAPI;
class TasksManager;
class UserDefaults;

// What the tasks screen needs from the program, so the shell can hand over its own parts and tests doubles.
struct TasksEnvironment {
    TasksManager& tasks;
    TasksAPI* generator; // none: generation and rewriting fail with a message
    TagsManager& tags;
    UserDefaults& defaults;
    Pasteboard& pasteboard;
    Clock& clock;
    // Shows the providers page of the settings on the OpenAI provider.
    std::function<void()> openProviderSettings;
    // Runs after every generated list was stored (the account profile refresh).
    std::function<void()> afterGeneration;

    // Whether the OpenAI key was verified in the provider settings.
    bool openAIVerified() const;
};
