/*
 * Keeps only the history rows created within a date range: the range is turned into a pair of
 * millisecond bounds up front, and each row is then compared with that pair alone.
 */
#include "history/views/DateRangeRows.h"

#include "history/HistoryListModel.h"
#include "platform/Clock.h"

DateRangeRows::DateRangeRows(HistoryListModel& rows, Clock& clock, QObject* parent)
    : QSortFilterProxyModel(parent), rows_(rows), clock_(clock) {
    // Connected before the proxy's own handlers, so the rows that come are filtered with the time they came.
    connect(&rows, &QAbstractItemModel::rowsAboutToBeInserted, this, &DateRangeRows::takeTheTime);
    connect(&rows, &QAbstractItemModel::modelAboutToBeReset, this, &DateRangeRows::takeTheTime);
    connect(&rows, &QAbstractItemModel::dataChanged, this, &DateRangeRows::takeTheTime);
    setSourceModel(&rows);
}

void DateRangeRows::setRange(DateRange range) {
    range_ = range;
    // The bounds must be renewed before the filter runs again, since filterAcceptsRow reads
    // bounds_ and never range_.
    takeTheTime();
    invalidateRowsFilter();
}

void DateRangeRows::takeTheTime() {
    const auto interval = DateRanges::interval(range_, clock_.now());
    bounds_ =
        interval
            ? std::optional(std::pair(interval->start.toMSecsSinceEpoch(), interval->end.toMSecsSinceEpoch()))
            : std::nullopt;
}

bool DateRangeRows::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (!bounds_)
        return true;
    const qint64 at = rows_.record(sourceRow).createdAt.toMSecsSinceEpoch();
    // Both ends belong to the range: with bounds 1000 and 2000, rows at 1000 and 2000 stay and one
    // at 2001 goes.
    return bounds_->first <= at && at <= bounds_->second;
}
