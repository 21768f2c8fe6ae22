#include "history/HistoryIndex.h"

#include <algorithm>
#include <utility>

#include <string.h>
#include <string_view>

HistoryIndex::HistoryIndex(QList<LocalTranscription> records) : records_(std::move(records)) {
    rows_.reserve(records_.size());
    fields_.reserve(records_.size());
    collationKeys_.resize(records_.size());
    std::size_t textSize = 0;
    for (const LocalTranscription& record : std::as_const(records_)) {
        textSize += std::size_t(record.text.size() + (record.enhancedText ? record.enhancedText->size() : 0));
        for (const QString& tag : record.tags)
            textSize += std::size_t(tag.size());
    }
    folded_.reserve(textSize);
    for (const LocalTranscription& record : std::as_const(records_)) {
        rows_.push_back({.createdMs = record.createdAt.toMSecsSinceEpoch(),
                         .duration = record.duration,
                         .firstField = qsizetype(fields_.size()),
                         .fieldCount = 0,
                         .source = record.source,
                         .favorite = record.isFavorite,
                         .enhanced = record.enhancedText.has_value(),
                         .withAudio = record.audioFileURL.has_value()});
        // Only the text, the rewritten text and the tags are searched.
        addField(record.text);
        if (record.enhancedText)
            addField(*record.enhancedText);
        for (const QString& tag : record.tags)
            addField(tag);
        rows_.back().fieldCount = qsizetype(fields_.size()) - rows_.back().firstField;
    }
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

QList<LocalTranscription> HistoryIndex::apply(const HistoryQuery& query, const QDateTime& now) const {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDate today = now.toLocalTime().date();
    const qint64 todayStart = today.startOfDay().toMSecsSinceEpoch();
    const qint64 tomorrowStart = today.addDays(1).startOfDay().toMSecsSinceEpoch();
    const qint64 weekAgo = nowMs - 604800LL * 1000;

    auto passesFilter = [&](const Row& row) {
        switch (query.sourceFilter) {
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
        switch (query.filterOption) {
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
    };

    const QByteArray needle = query.searchText.toCaseFolded().toUtf8();
    std::vector<qsizetype> shown;
    shown.reserve(rows_.size());
    // The cheap filters first; each run of rows that passes them is then searched in one sweep.
    for (qsizetype row = 0; row < qsizetype(rows_.size());) {
        if (!passesFilter(rows_[row])) {
            ++row;
            continue;
        }
        qsizetype end = row + 1;
        while (end < qsizetype(rows_.size()) && passesFilter(rows_[end]))
            ++end;
        if (needle.isEmpty()) {
            for (; row < end; ++row)
                shown.push_back(row);
        } else {
            search(needle, row, end, shown);
        }
        row = end;
    }
    sort(shown, query.sortOption);

    // The whole history in its own order, as the screen first shows it, needs no copy.
    bool everythingInOrder = shown.size() == rows_.size();
    for (std::size_t i = 0; everythingInOrder && i < shown.size(); ++i)
        everythingInOrder = shown[i] == qsizetype(i);
    if (everythingInOrder)
        return records_;

    QList<LocalTranscription> result;
    result.reserve(qsizetype(shown.size()));
    for (qsizetype row : shown)
        result.append(records_[row]);
    return result;
}

void HistoryIndex::search(const QByteArray& needle, qsizetype first, qsizetype end,
                          std::vector<qsizetype>& found) const {
    // The rows' texts lie end to end, so one search covers the whole run; a hit that spans two texts is no
    // match, and after a hit the rest of its row is skipped.
    const char* base = folded_.data();
    const auto fieldsBegin = fields_.begin() + rows_[first].firstField;
    const auto fieldsEnd = fields_.begin() + rows_[end - 1].firstField + rows_[end - 1].fieldCount;
    std::size_t from = fieldsBegin->begin;
    const std::size_t to = (fieldsEnd - 1)->begin + (fieldsEnd - 1)->size;
    qsizetype row = first;
    while (from < to) {
        const void* hit = memmem(base + from, to - from, needle.constData(), std::size_t(needle.size()));
        if (!hit)
            return;
        const std::size_t at = std::size_t(static_cast<const char*>(hit) - base);
        const auto field =
            std::upper_bound(fieldsBegin, fieldsEnd, at,
                             [](std::size_t offset, const Field& f) { return offset < f.begin; }) -
            1;
        if (at + std::size_t(needle.size()) > field->begin + field->size) {
            from = at + 1;
            continue;
        }
        const qsizetype fieldIndex = field - fields_.begin();
        while (rows_[row].firstField + rows_[row].fieldCount <= fieldIndex)
            ++row;
        found.push_back(row);
        const Field& lastOfRow = fields_[rows_[row].firstField + rows_[row].fieldCount - 1];
        from = lastOfRow.begin + lastOfRow.size;
        ++row;
    }
}

void HistoryIndex::sort(std::vector<qsizetype>& rows, SortOption option) const {
    // The history is loaded newest first, so the date orders usually find the rows in order already.
    const auto stableSort = [&](auto before) {
        if (!std::is_sorted(rows.begin(), rows.end(), before))
            std::stable_sort(rows.begin(), rows.end(), before);
    };
    switch (option) {
    case SortOption::dateDescending:
        stableSort([&](qsizetype a, qsizetype b) { return rows_[a].createdMs > rows_[b].createdMs; });
        return;
    case SortOption::dateAscending:
        stableSort([&](qsizetype a, qsizetype b) { return rows_[a].createdMs < rows_[b].createdMs; });
        return;
    case SortOption::duration:
        stableSort([&](qsizetype a, qsizetype b) { return rows_[a].duration > rows_[b].duration; });
        return;
    case SortOption::alphabetical:
        sortAlphabetically(rows);
        return;
    }
}

void HistoryIndex::sortAlphabetically(std::vector<qsizetype>& rows) const {
    // Locale-aware and case-insensitive; sort keys make each comparison a plain byte comparison. The keys
    // are made from the case-folded texts because not every collation backend honours the case setting.
    std::vector<const QCollatorSortKey*> keys;
    keys.reserve(rows.size());
    {
        const std::lock_guard lock(collationMutex_);
        if (!collator_) {
            collator_.emplace();
            collator_->setCaseSensitivity(Qt::CaseInsensitive);
        }
        for (qsizetype row : rows) {
            std::optional<QCollatorSortKey>& key = collationKeys_[row];
            if (!key) {
                key = collator_->sortKey(records_[row].text.toCaseFolded());
            }
            // Keys are never replaced once made, so the pointer stays good after the lock is released.
            keys.push_back(&*key);
        }
    }
    std::vector<qsizetype> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[a]->compare(*keys[b]) < 0; });
    std::vector<qsizetype> sorted;
    sorted.reserve(rows.size());
    for (qsizetype i : order)
        sorted.push_back(rows[i]);
    rows.swap(sorted);
}
