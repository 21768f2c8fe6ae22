#pragma once

#include "cloud/ProviderError.h"

#include <QFuture>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class TasksAPI;

// Rewriting a text by an instruction through the language model, reduced to the rewritten text: what the
// modes and the note editor hand their replies on as. The request is aborted when abortWhenCanceled is
// cancelled.
using TextRewrite = std::function<QFuture<std::expected<QString, ProviderError>>(
    const QString& text, const QString& instruction, const std::optional<QFuture<void>>& abortWhenCanceled)>;

TextRewrite textRewrite(TasksAPI& tasks);
