#pragma once

#include "history/DateRange.h"

#include <QSortFilterProxyModel>

#include <optional>

class Clock;
class HistoryListModel;

// The visible history narrowed to a date range, row for row: a stored, changed or deleted entry moves only
// its own row here too. The range is worked out from the clock again before rows come in or change, so an
// entry made while the range is shown counts as of its own time.
class DateRangeRows : public QSortFilterProxyModel {
    Q_OBJECT
public:
    DateRangeRows(HistoryListModel& rows, Clock& clock, QObject* parent = nullptr);

    DateRange range() const { return range_; }
    void setRange(DateRange range);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void takeTheTime();

    HistoryListModel& rows_;
    Clock& clock_;
    DateRange range_ = DateRange::all;
    // The bounds as instants: a comparison with a local time would convert it again for every row.
    std::optional<std::pair<qint64, qint64>> bounds_;
};
