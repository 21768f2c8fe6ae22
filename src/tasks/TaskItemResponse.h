#pragma once

#include "tasks/TaskItem.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A generated task in transfer form, as the task-list generation hands it to the tasks screen.
struct TaskItemResponse {
    QString id; // canonical UUID text
    QString title;
    QString description;
    QString status; // "To Do", "In Progress" or "Done"
    bool isBookmarked = false;
    int sortOrder = 0;
    QString createdAt; // ISO 8601 date and time
    QString updatedAt;

    // Never fails: a bad id becomes a fresh UUID, an unknown status "To Do", a bad date the current time.
    TaskItem toTaskItem(const QUuid& listId) const;

    QJsonObject toJson() const;
    static std::optional<TaskItemResponse> fromJson(const QJsonObject& json); // every field required

    bool operator==(const TaskItemResponse&) const = default;
};
