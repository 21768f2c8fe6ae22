/*
 * Ties the history filter's choices to their texts through a RawValues table.
 */
#pragma once

#include "core/RawValue.h"

// Content or date filter of the visible history.
enum class FilterOption { all, favorites, enhanced, withAudio, today, lastWeek };

template <> struct RawValues<FilterOption> {
    // The array's size is deduced from its pairs, so a new enumerator needs its own pair added by
    // hand.
    static constexpr std::array table{
        std::pair{FilterOption::all, "All"},           std::pair{FilterOption::favorites, "Favorites"},
        std::pair{FilterOption::enhanced, "Enhanced"}, std::pair{FilterOption::withAudio, "With Audio"},
        std::pair{FilterOption::today, "Today"},       std::pair{FilterOption::lastWeek, "Last 7 Days"},
    };
};
