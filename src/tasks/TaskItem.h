#pragma once

#include "tasks/TaskStatus.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

// One task of a task list.
struct TaskItem {
    QUuid id{};
    QString title{};
    QString description{};
    TaskStatus status = TaskStatus::todo;
    bool isBookmarked = false;
    QDateTime createdAt{};
    QDateTime updatedAt{};
    QUuid listId{};
    int sortOrder = 0;          // 0 is the top of its list
    bool isHighlighted = false; // display only, never stored

    bool operator==(const TaskItem&) const = default;
};
