#include "storage/HistoryIndex.h"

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
    auto matchesSearch = [&](const Row& row) {
        for (qsizetype f = row.firstField; f < row.firstField + row.fieldCount; ++f) {
            if (memmem(folded_.data() + fields_[f].begin, fields_[f].size, needle.constData(),
                       std::size_t(needle.size())))
                return true;
        }
        return false;
    };

    std::vector<qsizetype> shown;
    shown.reserve(rows_.size());
    for (qsizetype row = 0; row < qsizetype(rows_.size()); ++row) {
        // The cheap filters first: the search reads every text.
        if (passesFilter(rows_[row]) && (needle.isEmpty() || matchesSearch(rows_[row])))
            shown.push_back(row);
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

void HistoryIndex::sort(std::vector<qsizetype>& rows, SortOption option) const {
    switch (option) {
    case SortOption::dateDescending:
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return rows_[a].createdMs > rows_[b].createdMs; });
        return;
    case SortOption::dateAscending:
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return rows_[a].createdMs < rows_[b].createdMs; });
        return;
    case SortOption::duration:
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return rows_[a].duration > rows_[b].duration; });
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
