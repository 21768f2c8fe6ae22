/*
 * Defines the sort orders and, by specializing RawValues, pairs each with its text; a new order
 * needs an enumerator and a table row.
 */
#pragma once

#include "core/RawValue.h"

// Order of the visible history.
enum class SortOption { dateDescending, dateAscending, duration, alphabetical };

template <> struct RawValues<SortOption> {
    static constexpr std::array table{
        std::pair{SortOption::dateDescending, "Date (Newest)"},
        std::pair{SortOption::dateAscending, "Date (Oldest)"},
        std::pair{SortOption::duration, "Duration"},
        std::pair{SortOption::alphabetical, "Alphabetical"},
    };
};
