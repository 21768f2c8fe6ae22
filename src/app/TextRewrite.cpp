/*
 * Adapts the tasks client to TextRewrite: the returned function forwards its arguments to
 * updateTask and reduces the reply to its text, passing an error on unchanged.
 */
#include "app/TextRewrite.h"

#include "tasks/TasksAPI.h"

// The returned function keeps a reference, so tasks has to outlive every copy of it.
TextRewrite textRewrite(TasksAPI& tasks) {
    return [&tasks](const QString& text, const QString& instruction,
                    const std::optional<QFuture<void>>& abortWhenCanceled) {
        return tasks.updateTask(text, instruction, abortWhenCanceled)
            .then(QtFuture::Launch::Sync,
                  [](const std::expected<TasksAPI::UpdatedText, ProviderError>& reply)
                      -> std::expected<QString, ProviderError> {
                      if (!reply)
                          return std::unexpected(reply.error());
                      return reply->text;
                  });
    };
}
