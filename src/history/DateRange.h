#pragma once

#include "core/RawValue.h"

#include <QDateTime>

#include <array>
#include <optional>
#include <utility>

// The date filter of the history screen; the raw values are the menu's texts.
enum class DateRange { all, today, yesterday, lastWeek, lastMonth };

template <> struct RawValues<DateRange> {
    static constexpr std::array<std::pair<DateRange, const char*>, 5> table{{
        {DateRange::all, "All Time"},
        {DateRange::today, "Today"},
        {DateRange::yesterday, "Yesterday"},
        {DateRange::lastWeek, "Last 7 Days"},
        {DateRange::lastMonth, "Last 30 Days"},
    }};
};

namespace DateRanges {

struct Interval {
    QDateTime start;
    QDateTime end; // included
    bool contains(const QDateTime& moment) const { return start <= moment && moment <= end; }
};

// The closed interval of range at now, in the local calendar; nothing for all.
std::optional<Interval> interval(DateRange range, const QDateTime& now);

} // namespace DateRanges
