#pragma once

#include "history/HistoryQuery.h"
#include "history/LocalTranscription.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDateTime>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

// A snapshot of the history prepared for repeated searching, filtering and sorting. Its content is fixed
// once built, so worker threads can share it.
class HistoryIndex {
public:
    explicit HistoryIndex(QList<LocalTranscription> records);

    const QList<LocalTranscription>& records() const { return records_; }

    // The records that match query, in its order. "now" fixes "Today" and "Last 7 Days" for one run;
    // "Today" is the calendar day in the local time zone.
    QList<LocalTranscription> apply(const HistoryQuery& query, const QDateTime& now) const;

private:
    // What the filters and sorts read of one record, kept small so a pass over every row stays in cache.
    struct Row {
        qint64 createdMs; // createdAt in milliseconds since the epoch
        double duration;
        qsizetype firstField; // the row's searched texts are fields_[firstField, firstField + fieldCount)
        qsizetype fieldCount;
        TranscriptionSource source;
        bool favorite;
        bool enhanced;
        bool withAudio;
    };
    // One searched text, case-folded, as a byte range of folded_.
    struct Field {
        std::size_t begin;
        std::size_t size;
    };

    void addField(QStringView text);
    // Adds to found the rows of [first, end) whose searched texts contain needle (folded, UTF-8).
    void search(const QByteArray& needle, qsizetype first, qsizetype end,
                std::vector<qsizetype>& found) const;
    void sort(std::vector<qsizetype>& rows, SortOption option) const;
    void sortAlphabetically(std::vector<qsizetype>& rows) const;

    QList<LocalTranscription> records_;
    std::vector<Row> rows_;
    std::vector<Field> fields_;
    std::vector<char> folded_; // every searched text case-folded in UTF-8, end to end

    // Collation keys are costly, so each is made the first time a sort needs it and then kept.
    mutable std::mutex collationMutex_;
    mutable std::optional<QCollator> collator_;
    mutable std::vector<std::optional<QCollatorSortKey>> collationKeys_;
};
