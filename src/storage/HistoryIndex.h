#pragma once

#include "storage/HistoryQuery.h"
#include "storage/LocalTranscription.h"

#include <QDateTime>
#include <QList>

#include <vector>

// A snapshot of the history prepared for repeated searching, filtering and sorting. Immutable once
// built, so worker threads can share it.
class HistoryIndex {
public:
    explicit HistoryIndex(QList<LocalTranscription> records);

    const QList<LocalTranscription>& records() const { return records_; }

    // The records that match query, in its order. "now" fixes "Today" and "Last 7 Days" for one run;
    // "Today" is the calendar day in the local time zone.
    QList<LocalTranscription> apply(const HistoryQuery& query, const QDateTime& now) const;

private:
    bool matchesSearch(const LocalTranscription& record, const QString& text) const;
    void sort(std::vector<qsizetype>& rows, SortOption option) const;

    QList<LocalTranscription> records_;
    std::vector<qint64> createdMs_; // createdAt in milliseconds since the epoch, per record
};
