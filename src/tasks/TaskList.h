#pragma once

#include "tasks/TaskItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One task list with its tasks as last loaded, top first.
struct TaskList {
    QUuid id{};
    QString name{};
    QList<TaskItem> tasks{};
    QDateTime createdAt{};
    QDateTime updatedAt{};
    std::optional<QString> originalPrompt{}; // the user's prompt when a language model made the list
    std::optional<QString> specification{};  // the specification generated for that prompt

    bool operator==(const TaskList&) const = default;
};
