#include "storage/HistoryIndex.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>

HistoryIndex::HistoryIndex(QList<LocalTranscription> records) : records_(std::move(records)) {
    createdMs_.reserve(records_.size());
    for (const LocalTranscription& record : records_)
        createdMs_.push_back(record.createdAt.toMSecsSinceEpoch());
}

bool HistoryIndex::matchesSearch(const LocalTranscription& record, const QString& text) const {
    // Case-insensitive by Unicode case folding; only the text, the rewritten text and the tags count.
    if (record.text.contains(text, Qt::CaseInsensitive))
        return true;
    if (record.enhancedText && record.enhancedText->contains(text, Qt::CaseInsensitive))
        return true;
    return std::any_of(record.tags.cbegin(), record.tags.cend(),
                       [&](const QString& tag) { return tag.contains(text, Qt::CaseInsensitive); });
}

QList<LocalTranscription> HistoryIndex::apply(const HistoryQuery& query, const QDateTime& now) const {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDate today = now.toLocalTime().date();
    const qint64 todayStart = today.startOfDay().toMSecsSinceEpoch();
    const qint64 tomorrowStart = today.addDays(1).startOfDay().toMSecsSinceEpoch();
    const qint64 weekAgo = nowMs - 604800LL * 1000;

    auto passesFilter = [&](qsizetype row) {
        const LocalTranscription& record = records_[row];
        switch (query.sourceFilter) {
        case SourceFilter::all:
            break;
        case SourceFilter::local:
            if (record.source != TranscriptionSource::local)
                return false;
            break;
        case SourceFilter::remote:
            if (record.source != TranscriptionSource::remote)
                return false;
            break;
        }
        switch (query.filterOption) {
        case FilterOption::all:
            return true;
        case FilterOption::favorites:
            return record.isFavorite;
        case FilterOption::enhanced:
            return record.enhancedText.has_value();
        case FilterOption::withAudio:
            return record.audioFileURL.has_value();
        case FilterOption::today:
            return createdMs_[row] >= todayStart && createdMs_[row] < tomorrowStart;
        case FilterOption::lastWeek:
            return createdMs_[row] >= weekAgo;
        }
        return true;
    };

    std::vector<qsizetype> rows;
    rows.reserve(records_.size());
    for (qsizetype row = 0; row < records_.size(); ++row) {
        // The cheap filters first: the search reads every text.
        if (passesFilter(row) &&
            (query.searchText.isEmpty() || matchesSearch(records_[row], query.searchText)))
            rows.push_back(row);
    }
    sort(rows, query.sortOption);

    QList<LocalTranscription> result;
    result.reserve(qsizetype(rows.size()));
    for (qsizetype row : rows)
        result.append(records_[row]);
    return result;
}

void HistoryIndex::sort(std::vector<qsizetype>& rows, SortOption option) const {
    switch (option) {
    case SortOption::dateDescending:
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return createdMs_[a] > createdMs_[b]; });
        return;
    case SortOption::dateAscending:
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return createdMs_[a] < createdMs_[b]; });
        return;
    case SortOption::duration:
        std::stable_sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) {
            return records_[a].duration > records_[b].duration;
        });
        return;
    case SortOption::alphabetical: {
        // Locale-aware and case-insensitive; sort keys make each comparison a plain byte comparison. The
        // texts are case-folded first because not every collation backend honours the case setting.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows.size());
        for (qsizetype row : rows)
            keys.push_back(collator.sortKey(records_[row].text.toCaseFolded()));
        std::vector<qsizetype> order(rows.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = qsizetype(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });
        std::vector<qsizetype> sorted;
        sorted.reserve(rows.size());
        for (qsizetype i : order)
            sorted.push_back(rows[i]);
        rows.swap(sorted);
        return;
    }
    }
}
