#include "history/HistoryIndex.h"

#include "core/RecordHash.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <utility>

#include <string.h>
#include <string_view>

// The filters of one query, with the day boundaries worked out once.
struct HistoryIndex::Filter {
    Filter(const HistoryQuery& query, const QDateTime& now)
        : option(query.filterOption), source(query.sourceFilter) {
        const QDate today = now.toLocalTime().date();
        todayStart = today.startOfDay().toMSecsSinceEpoch();
        tomorrowStart = today.addDays(1).startOfDay().toMSecsSinceEpoch();
        weekAgo = now.toMSecsSinceEpoch() - 604800LL * 1000;
    }

    bool everything() const { return option == FilterOption::all && source == SourceFilter::all; }

    bool passes(const Row& row) const {
        if (!row.listed)
            return false;
        switch (source) {
        case SourceFilter::all:
            break;
        case SourceFilter::local:
            if (row.source != TranscriptionSource::local)
                return false;
            break;
        case SourceFilter::remote:
            if (row.source != TranscriptionSource::remote)
                return false;
            break;
        }
        switch (option) {
        case FilterOption::all:
            return true;
        case FilterOption::favorites:
            return row.favorite;
        case FilterOption::enhanced:
            return row.enhanced;
        case FilterOption::withAudio:
            return row.withAudio;
        case FilterOption::today:
            return row.createdMs >= todayStart && row.createdMs < tomorrowStart;
        case FilterOption::lastWeek:
            return row.createdMs >= weekAgo;
        }
        return true;
    }

    FilterOption option;
    SourceFilter source;
    qint64 todayStart;
    qint64 tomorrowStart;
    qint64 weekAgo;
};

HistoryIndex::HistoryIndex(QList<LocalTranscription> records) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    // Room for the entries saved until the next load, so that storing one never copies everything on the
    // thread that owns the index.
    const std::size_t count = std::size_t(records.size());
    const std::size_t room = count + count / 8 + 64;
    rows_.reserve(room);
    fields_.reserve(room);
    list_.reserve(room);
    rowsById_.reserve(qsizetype(room));
    std::size_t textSize = 0;
    for (const LocalTranscription& record : std::as_const(records)) {
        textSize += std::size_t(record.text.size() + (record.enhancedText ? record.enhancedText->size() : 0));
        for (const QString& tag : record.tags)
            textSize += std::size_t(tag.size());
    }
    folded_.reserve(textSize + textSize / 8 + 4096);
    // Moving the entries out is only cheaper when no one else holds the list; otherwise they are copied.
    const bool own = records.isDetached();
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (own)
            list_.push_back(append(std::move(records[i]), i));
        else
            list_.push_back(append(std::as_const(records)[i], i));
    }
    records = {};

    // Sorting the list order stably breaks ties by rank, as every later placement does.
    const auto sorted = [&](auto before) {
        std::vector<int> order;
        order.reserve(room);
        order.assign(list_.begin(), list_.end());
        std::stable_sort(order.begin(), order.end(), before);
        return order;
    };
    orders_[std::size_t(SortOption::dateDescending)] =
        sorted([&](int a, int b) { return rows_[a].createdMs > rows_[b].createdMs; });
    orders_[std::size_t(SortOption::dateAscending)] =
        sorted([&](int a, int b) { return rows_[a].createdMs < rows_[b].createdMs; });
    orders_[std::size_t(SortOption::duration)] =
        sorted([&](int a, int b) { return rows_[a].duration > rows_[b].duration; });
    // Sort keys make each comparison a plain byte comparison; they are only needed for this first sort.
    // They are made from the case-folded texts because not every collation backend honours the case setting.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (const LocalTranscription& record : records_)
        keys.push_back(collator_.sortKey(record.text.toCaseFolded()));
    orders_[std::size_t(SortOption::alphabetical)] =
        sorted([&](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0; });
}

size_t HistoryIndex::hash(const LocalTranscription& r) {
    return RecordHash::combine(0, r.id, r.text, r.audioFileURL, r.duration, r.language, r.modelUsed,
                               r.createdAt.toSecsSinceEpoch(), r.updatedAt.toSecsSinceEpoch(),
                               r.enhancementPrompt, r.enhancedText, r.applicationContext, r.websiteContext,
                               r.tags, r.isFavorite, int(r.source));
}

size_t HistoryIndex::fingerprint(const QList<LocalTranscription>& records) {
    size_t sum = 0;
    for (const LocalTranscription& record : records)
        sum += hash(record);
    return sum;
}

std::optional<int> HistoryIndex::rowOf(const QUuid& id) const {
    const auto found = rowsById_.constFind(id);
    if (found == rowsById_.cend())
        return std::nullopt;
    return *found;
}

int HistoryIndex::append(LocalTranscription record, qint64 rank) {
    const int row = int(rows_.size());
    rows_.push_back({.createdMs = record.createdAt.toMSecsSinceEpoch(),
                     .duration = record.duration,
                     .rank = rank,
                     .firstField = int(fields_.size()),
                     .fieldCount = 0,
                     .source = record.source,
                     .favorite = record.isFavorite,
                     .enhanced = record.enhancedText.has_value(),
                     .withAudio = record.audioFileURL.has_value(),
                     .listed = true});
    // Only the text, the rewritten text and the tags are searched.
    addField(record.text);
    if (record.enhancedText)
        addField(*record.enhancedText);
    for (const QString& tag : std::as_const(record.tags))
        addField(tag);
    rows_.back().fieldCount = int(fields_.size()) - rows_.back().firstField;
    rowsById_.insert(record.id, row);
    fingerprint_ += hash(record);
    records_.push_back(std::move(record));
    return row;
}

void HistoryIndex::addField(QStringView text) {
    // Folded once here, a case-insensitive search becomes a plain byte search on every keystroke. Simple case
    // folding maps one code point to one, and UTF-8 only matches at code point boundaries, so the folded
    // bytes match exactly where the original text matches case-insensitively.
    const std::size_t begin = folded_.size();
    const std::u16string_view units(text.utf16(), std::size_t(text.size()));
    char16_t any = 0;
    for (const char16_t unit : units)
        any |= unit;
    if (any < 0x80) {
        // Plain ASCII, the usual case, folds by lowering A to Z.
        folded_.resize(begin + units.size());
        char* out = folded_.data() + begin;
        for (const char16_t unit : units)
            *out++ = char(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    } else {
        const QByteArray folded = text.toString().toCaseFolded().toUtf8();
        folded_.insert(folded_.end(), folded.cbegin(), folded.cend());
    }
    fields_.push_back({begin, folded_.size() - begin});
}

// MARK: Orders

int HistoryIndex::collate(int a, int b) const {
    return collator_.compare(records_[std::size_t(a)].text.toCaseFolded(),
                             records_[std::size_t(b)].text.toCaseFolded());
}

bool HistoryIndex::before(int a, int b, SortOption option) const {
    const Row& x = rows_[std::size_t(a)];
    const Row& y = rows_[std::size_t(b)];
    switch (option) {
    case SortOption::dateDescending:
        if (x.createdMs != y.createdMs)
            return x.createdMs > y.createdMs;
        break;
    case SortOption::dateAscending:
        if (x.createdMs != y.createdMs)
            return x.createdMs < y.createdMs;
        break;
    case SortOption::duration:
        if (x.duration > y.duration || y.duration > x.duration)
            return x.duration > y.duration;
        break;
    case SortOption::alphabetical:
        if (const int order = collate(a, b))
            return order < 0;
        break;
    }
    return x.rank < y.rank;
}

void HistoryIndex::place(int row) {
    for (std::size_t k = 0; k < orders_.size(); ++k) {
        std::vector<int>& order = orders_[k];
        const auto at = std::lower_bound(order.begin(), order.end(), row,
                                         [&](int a, int b) { return before(a, b, SortOption(k)); });
        order.insert(at, row);
    }
}

void HistoryIndex::unplace(int row) {
    for (std::size_t k = 0; k < orders_.size(); ++k) {
        std::vector<int>& order = orders_[k];
        auto at = std::lower_bound(order.begin(), order.end(), row,
                                   [&](int a, int b) { return before(a, b, SortOption(k)); });
        // A collation that disagrees with its own sort keys could put the row elsewhere.
        if (at == order.end() || *at != row)
            at = std::find(order.begin(), order.end(), row);
        order.erase(at);
    }
}

HistoryIndex::Change HistoryIndex::store(LocalTranscription record) {
    const std::optional<int> replaced = rowOf(record.id);
    const qint64 rank = replaced ? rows_[std::size_t(*replaced)].rank : --firstRank_;
    if (replaced) {
        unplace(*replaced);
        rows_[std::size_t(*replaced)].listed = false;
        fingerprint_ -= hash(records_[std::size_t(*replaced)]);
    }
    const int row = append(std::move(record), rank);
    if (replaced) {
        // The list order is the order of ranks.
        *std::lower_bound(list_.begin(), list_.end(), rank,
                          [&](int r, qint64 value) { return rows_[std::size_t(r)].rank < value; }) = row;
    } else {
        list_.insert(list_.begin(), row);
    }
    place(row);
    return {replaced, row};
}

std::optional<int> HistoryIndex::remove(const QUuid& id) {
    const std::optional<int> row = rowOf(id);
    if (!row)
        return std::nullopt;
    Row& gone = rows_[std::size_t(*row)];
    unplace(*row);
    list_.erase(std::lower_bound(list_.begin(), list_.end(), gone.rank,
                                 [&](int r, qint64 value) { return rows_[std::size_t(r)].rank < value; }));
    gone.listed = false;
    fingerprint_ -= hash(records_[std::size_t(*row)]);
    rowsById_.remove(id);
    return row;
}

// MARK: Queries

std::vector<int> HistoryIndex::apply(const HistoryQuery& query, const QDateTime& now) const {
    const Filter filter(query, now);
    const std::vector<int>& order = orders_[std::size_t(query.sortOption)];
    const QByteArray needle = query.searchText.toCaseFolded().toUtf8();
    if (needle.isEmpty() && filter.everything())
        return order;

    std::vector<int> shown;
    if (needle.isEmpty()) {
        for (int row : order) {
            if (filter.passes(rows_[std::size_t(row)]))
                shown.push_back(row);
        }
        return shown;
    }

    // The cheap filters first; each run of rows that passes them is then searched in one sweep, in the order
    // the texts lie in memory. The hits are then read off in the sort order.
    std::vector<char> found(rows_.size(), 0);
    const int rowCount = int(rows_.size());
    for (int row = 0; row < rowCount;) {
        if (!filter.passes(rows_[std::size_t(row)])) {
            ++row;
            continue;
        }
        int end = row + 1;
        while (end < rowCount && filter.passes(rows_[std::size_t(end)]))
            ++end;
        search(needle, row, end, found);
        row = end;
    }
    for (int row : order) {
        if (found[std::size_t(row)])
            shown.push_back(row);
    }
    return shown;
}

bool HistoryIndex::matches(int row, const HistoryQuery& query, const QDateTime& now) const {
    if (!Filter(query, now).passes(rows_[std::size_t(row)]))
        return false;
    const QByteArray needle = query.searchText.toCaseFolded().toUtf8();
    return needle.isEmpty() || contains(row, needle);
}

bool HistoryIndex::contains(int row, const QByteArray& needle) const {
    const Row& r = rows_[std::size_t(row)];
    for (int f = r.firstField; f < r.firstField + r.fieldCount; ++f) {
        const Field& field = fields_[std::size_t(f)];
        if (memmem(folded_.data() + field.begin, field.size, needle.constData(), std::size_t(needle.size())))
            return true;
    }
    return false;
}

void HistoryIndex::search(const QByteArray& needle, int first, int end, std::vector<char>& found) const {
    // The rows' texts lie end to end, so one search covers the whole run; a hit that spans two texts is no
    // match, and after a hit the rest of its row is skipped. Hits only move forward, so the row and the text
    // holding one are found by walking on from the last, not by searching all over again.
    const char* base = folded_.data();
    const auto endOf = [&](int row) {
        const Row& r = rows_[std::size_t(row)];
        const Field& last = fields_[std::size_t(r.firstField + r.fieldCount - 1)];
        return last.begin + last.size;
    };
    std::size_t from = fields_[std::size_t(rows_[std::size_t(first)].firstField)].begin;
    const std::size_t to = endOf(end - 1);
    const std::size_t size = std::size_t(needle.size());
    int row = first;
    while (from < to) {
        const void* hit = memmem(base + from, to - from, needle.constData(), size);
        if (!hit)
            return;
        const std::size_t at = std::size_t(static_cast<const char*>(hit) - base);
        while (endOf(row) <= at)
            ++row;
        const Field* field = &fields_[std::size_t(rows_[std::size_t(row)].firstField)];
        while (field->begin + field->size <= at)
            ++field;
        if (at + size > field->begin + field->size) {
            from = at + 1;
            continue;
        }
        found[std::size_t(row)] = 1;
        from = endOf(row);
        ++row;
    }
}
