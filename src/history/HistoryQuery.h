#pragma once

#include "history/FilterOption.h"
#include "history/SortOption.h"
#include "history/SourceFilter.h"

#include <QString>

// What the history screen asks to see: a search text and the three view options.
struct HistoryQuery {
    QString searchText{}; // used as typed, not trimmed
    SortOption sortOption = SortOption::dateDescending;
    FilterOption filterOption = FilterOption::all;
    SourceFilter sourceFilter = SourceFilter::all;

    bool operator==(const HistoryQuery&) const = default;
};
