#pragma once

#include "cloud/OpenAIService.h"
#include "cloud/ProviderError.h"
#include "tasks/TaskItemResponse.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <expected>
#include <optional>
#include <utility>

class KeychainManager;
class UserDefaults;

// The language-model operations that take more than one chat turn or clean up the reply: generating a
// task list from a description (a specification first, then tasks from it) and rewriting a text by an
// instruction. Both use the provider and model chosen in the provider settings.
class TasksAPI {
public:
    // One task as the model writes it.
    struct ExtractedTask {
        QString title;
        QString description;
        bool operator==(const ExtractedTask&) const = default;
    };

    struct GeneratedTaskList {
        bool success = true;
        QString name;
        QList<TaskItemResponse> tasks;
        QString specification;
    };

    struct UpdatedText {
        bool success = true;
        QString text;
    };

    static constexpr auto specificationSystemPrompt =
        "You are a technical specification writer. Generate comprehensive project specifications in "
        "markdown format. Include: project overview, requirements, technical approach, key features, "
        "implementation details, and success criteria. Be specific and actionable.";
    static constexpr auto specificationUserPrefix = "Create a detailed technical specification for: ";
    static constexpr auto tasksSystemPrompt =
        "Based on the following technical specification, create a detailed action plan. Return a JSON "
        "array of tasks with 'title' and 'description' fields, ordered logically for implementation. Make "
        "descriptions specific and actionable. Return ONLY the JSON.";
    static constexpr auto rewriteSystemPrompt =
        "You are a helpful AI editor. Follow the user's instruction to edit the text. Return ONLY the "
        "edited text with no surrounding quotes, no explanations, and no additional formatting.";

    TasksAPI(OpenAIService& chat, KeychainManager& keychain, UserDefaults& defaults);

    // name is only handed back; command is the user's description of the project.
    QFuture<std::expected<GeneratedTaskList, ProviderError>> generateTaskList(const QString& name,
                                                                              const QString& command) const;
    // The rewritten text without surrounding quotes, spaces and line feeds; the request is aborted when
    // abortWhenCanceled is cancelled.
    QFuture<std::expected<UpdatedText, ProviderError>>
    updateTask(const QString& text, const QString& instruction,
               const std::optional<QFuture<void>>& abortWhenCanceled = std::nullopt) const;

    // The provider and model for language-model work. Reads the keyring: not on the GUI thread.
    std::pair<ProviderType, QString> resolveModel() const;

    // The JSON array of tasks in a reply, with or without a Markdown code fence around it.
    static std::expected<QList<ExtractedTask>, ProviderError> parseExtractedTasks(const QString& reply);
    // Strips quotes, apostrophes, line feeds and spaces from both ends, nothing else.
    static QString trimRewrite(const QString& reply);

private:
    OpenAIService& chat_;
    KeychainManager& keychain_;
    UserDefaults& defaults_;
};
