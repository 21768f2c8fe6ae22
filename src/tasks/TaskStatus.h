#pragma once

#include "core/RawValue.h"

#include <array>
#include <utility>

// Progress of a task; the raw values are the stored and displayed texts.
enum class TaskStatus { todo, inProgress, done };

template <> struct RawValues<TaskStatus> {
    static constexpr std::array<std::pair<TaskStatus, const char*>, 3> table{{
        {TaskStatus::todo, "To Do"},
        {TaskStatus::inProgress, "In Progress"},
        {TaskStatus::done, "Done"},
    }};
};
