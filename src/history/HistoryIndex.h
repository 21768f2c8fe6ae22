#pragma once

#include "history/HistoryQuery.h"
#include "history/LocalTranscription.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

#include <array>
#include <deque>
#include <optional>
#include <vector>

// The history prepared for searching, filtering and sorting at typing speed: a few packed facts per entry,
// the searched texts case-folded end to end, and every entry held ready in each sort order. Building one
// is costly and belongs on a worker thread; from then on one thread owns it and changes it an entry at a
// time, which keeps the orders ready without sorting again.
//
// Entries are addressed by row numbers that stay valid while the index lives: a replaced or deleted entry
// leaves its row behind, unused but still readable, and a stored entry takes a new row at the end.
class HistoryIndex {
public:
    // records in list order: as loaded, newest first.
    explicit HistoryIndex(QList<LocalTranscription> records = {});
    HistoryIndex(const HistoryIndex&) = delete;
    HistoryIndex& operator=(const HistoryIndex&) = delete;

    qsizetype size() const { return qsizetype(list_.size()); }
    const LocalTranscription& record(int row) const { return records_[std::size_t(row)]; }
    std::optional<int> rowOf(const QUuid& id) const;

    // Every entry in list order: as loaded, with each stored entry first or where the one it replaced was.
    const std::vector<int>& listOrder() const { return list_; }
    // Every entry in option's order; entries that compare equal keep their list order.
    const std::vector<int>& order(SortOption option) const { return orders_[std::size_t(option)]; }
    // Whether row a comes before row b in option's order.
    bool before(int a, int b, SortOption option) const;

    // The rows that match query, in its order. "now" fixes "Today" and "Last 7 Days" for one run;
    // "Today" is the calendar day in the local time zone.
    std::vector<int> apply(const HistoryQuery& query, const QDateTime& now) const;
    // Whether one row belongs in the result of apply.
    bool matches(int row, const HistoryQuery& query, const QDateTime& now) const;

    struct Change {
        std::optional<int> replaced; // the entry's row before, if it was listed
        int row;                     // its row now
    };
    // Puts record in place of the entry with its id, or first in the list when there is none.
    Change store(LocalTranscription record);
    // Takes the entry with id out; its former row, if it was listed.
    std::optional<int> remove(const QUuid& id);

    // Sums a hash of every entry, in any order; equal sums mean a reload brings nothing new. Times count
    // to the second, as the table keeps them.
    size_t fingerprint() const { return fingerprint_; }
    static size_t fingerprint(const QList<LocalTranscription>& records);

private:
    // What the filters and sorts read of one entry, kept small so a pass over every row stays in cache.
    struct Row {
        qint64 createdMs; // createdAt in milliseconds since the epoch
        double duration;
        qint64 rank;    // place in the list order, which breaks ties in every sort
        int firstField; // the row's searched texts are fields_[firstField, firstField + fieldCount)
        int fieldCount;
        TranscriptionSource source;
        bool favorite;
        bool enhanced;
        bool withAudio;
        bool listed; // false once replaced or deleted
    };
    // One searched text, case-folded, as a byte range of folded_.
    struct Field {
        std::size_t begin;
        std::size_t size;
    };
    struct Filter;

    static size_t hash(const LocalTranscription& record);
    int append(LocalTranscription record, qint64 rank);
    void addField(QStringView text);
    // Marks the rows of [first, end) whose searched texts contain needle (folded, UTF-8).
    void search(const QByteArray& needle, int first, int end, std::vector<char>& found) const;
    bool contains(int row, const QByteArray& needle) const;
    int collate(int a, int b) const;
    void place(int row);   // into every sort order
    void unplace(int row); // out of every sort order

    std::deque<LocalTranscription> records_; // grows without moving the entries already in it
    std::vector<Row> rows_;
    std::vector<Field> fields_;
    std::vector<char> folded_; // every searched text case-folded in UTF-8, end to end
    QHash<QUuid, int> rowsById_;
    std::vector<int> list_;
    std::array<std::vector<int>, 4> orders_; // by SortOption
    qint64 firstRank_ = 0;
    size_t fingerprint_ = 0;
    QCollator collator_;
};
