/*
 * Turns a date filter into concrete local start and end times, measured from the moment passed in,
 * so the result is fixed once computed.
 */
#include "history/DateRange.h"

namespace DateRanges {

std::optional<Interval> interval(DateRange range, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    switch (range) {
    case DateRange::all:
        return std::nullopt;
    case DateRange::today:
        return Interval{local.date().startOfDay(), local};
    case DateRange::yesterday: {
        // Calendar days rather than 24-hour steps keep both ends right across clock changes.
        const QDateTime start = local.addDays(-1).date().startOfDay();
        return Interval{start, start.addDays(1).addSecs(-1)};
    }
    case DateRange::lastWeek:
        return Interval{local.addDays(-7), local};
    case DateRange::lastMonth:
        return Interval{local.addDays(-30), local};
    }
    return std::nullopt;
}

} // namespace DateRanges
