/*
 * Keeps shown_, a filtered and sorted vector of index row numbers, in step with the index and
 * tells views about each change. A new query or index rebuilds shown_ through HistoryIndex::apply
 * inside a model reset, while store and remove look up one position with find and signal a single
 * row's change. Reads go from a list position through shown_ to the record in the index. Because
 * find searches by the sort option in query_, shown_ must be in that order whenever it runs.
 */
#include "history/HistoryListModel.h"

#include "platform/Clock.h"

#include <algorithm>
#include <utility>

HistoryListModel::HistoryListModel(Clock& clock, QObject* parent)
    : QAbstractListModel(parent), clock_(clock), history_(std::make_shared<HistoryIndex>()) {}

HistoryListModel::~HistoryListModel() = default;

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is an entry, and entries have no children.
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    // record reads shown_ without a bounds check, so an index that is out of range or belongs to
    // another model has to stop here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LocalTranscription& r = record(index.row());
    const auto optional = [](const auto& value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    switch (role) {
    case Qt::DisplayRole:
    case textRole:
        return r.text;
    case idRole:
        return r.id;
    case audioFileURLRole:
        return optional(r.audioFileURL);
    case durationRole:
        return r.duration;
    case languageRole:
        return r.language;
    case modelUsedRole:
        return r.modelUsed;
    case createdAtRole:
        return r.createdAt;
    case updatedAtRole:
        return r.updatedAt;
    case enhancementPromptRole:
        return optional(r.enhancementPrompt);
    case enhancedTextRole:
        return optional(r.enhancedText);
    case applicationContextRole:
        return optional(r.applicationContext);
    case websiteContextRole:
        return optional(r.websiteContext);
    case tagsRole:
        return r.tags;
    case isFavoriteRole:
        return r.isFavorite;
    case sourceRole:
        return toRawValue(r.source);
    case recordRole:
        return QVariant::fromValue(r);
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{idRole, "id"},
                  {textRole, "text"},
                  {audioFileURLRole, "audioFileURL"},
                  {durationRole, "duration"},
                  {languageRole, "language"},
                  {modelUsedRole, "modelUsed"},
                  {createdAtRole, "createdAt"},
                  {updatedAtRole, "updatedAt"},
                  {enhancementPromptRole, "enhancementPrompt"},
                  {enhancedTextRole, "enhancedText"},
                  {applicationContextRole, "applicationContext"},
                  {websiteContextRole, "websiteContext"},
                  {tagsRole, "tags"},
                  {isFavoriteRole, "isFavorite"},
                  {sourceRole, "source"},
                  {recordRole, "record"}});
    return names;
}

const LocalTranscription& HistoryListModel::record(int row) const {
    return history_->record(shown_[std::size_t(row)]);
}

// Goes from id to index row to list position; an unknown id and an entry the query leaves out both
// give nullopt.
std::optional<int> HistoryListModel::rowOf(const QUuid& id) const {
    const std::optional<int> row = history_->rowOf(id);
    return row ? find(*row) : std::nullopt;
}

// A binary search under the current sort option, then a scan of the whole list if that misses, so
// asking for a row that is not shown takes linear time.
std::optional<int> HistoryListModel::find(int row) const {
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), row,
                                     [&](int a, int b) { return history_->before(a, b, query_.sortOption); });
    if (at != shown_.end() && *at == row)
        return int(at - shown_.begin());
    // Only a collation that disagrees with its own sort keys could put a shown row elsewhere.
    const auto anywhere = std::find(shown_.begin(), shown_.end(), row);
    return anywhere == shown_.end() ? std::nullopt : std::optional(int(anywhere - shown_.begin()));
}

void HistoryListModel::setQuery(const HistoryQuery& query) {
    beginResetModel();
    // query_ and shown_ change together inside the reset, because find relies on shown_ being
    // sorted by query_.sortOption.
    query_ = query;
    shown_ = history_->apply(query_, clock_.now());
    endResetModel();
}

// history must not be null, since it is dereferenced at once. The numbers in shown_ mean something
// only for the index they came from, so they are computed anew before the reset ends.
std::shared_ptr<HistoryIndex> HistoryListModel::setHistory(std::shared_ptr<HistoryIndex> history) {
    beginResetModel();
    std::shared_ptr<HistoryIndex> previous = std::exchange(history_, std::move(history));
    shown_ = history_->apply(query_, clock_.now());
    endResetModel();
    return previous;
}

void HistoryListModel::store(const LocalTranscription& record) {
    const std::optional<int> previous = history_->rowOf(record.id);
    // Looked up before the index changes: afterwards the id leads to the new row, which shown_
    // does not hold yet.
    const int from = previous ? find(*previous).value_or(-1) : -1; // its list position, or -1
    const int row = history_->store(record).row;
    const bool shown = history_->matches(row, query_, clock_.now());
    const auto first = shown_.begin();
    const auto comesBefore = [&](int a, int b) { return history_->before(a, b, query_.sortOption); };

    if (from >= 0 && shown) {
        // Usually the entry keeps its place (a favourite mark, an edit of a field that is not sorted by);
        // only when it does not, the row moves.
        int to = from;
        // The old row number still sits at from, so each search covers just one side of it and
        // never compares against it.
        if (from > 0 && !comesBefore(shown_[std::size_t(from - 1)], row))
            to = int(std::lower_bound(first, first + from, row, comesBefore) - first);
        else if (from + 1 < int(shown_.size()) && !comesBefore(row, shown_[std::size_t(from + 1)]))
            to = int(std::lower_bound(first + from + 1, shown_.end(), row, comesBefore) - first) - 1;
        if (to == from) {
            shown_[std::size_t(from)] = row;
        } else {
            // Qt counts the destination before the row is taken out, so a move from 1 to 3 is
            // announced as 4, while a move up is announced as to itself.
            beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
            shown_.erase(first + from);
            shown_.insert(shown_.begin() + to, row);
            endMoveRows();
        }
        // Sent after a move too, since moving a row does not tell views that its contents changed.
        const QModelIndex changed = index(to);
        Q_EMIT dataChanged(changed, changed);
    } else if (from >= 0) {
        beginRemoveRows({}, from, from);
        shown_.erase(first + from);
        endRemoveRows();
    } else if (shown) {
        const int to = int(std::lower_bound(first, shown_.end(), row, comesBefore) - first);
        beginInsertRows({}, to, to);
        shown_.insert(shown_.begin() + to, row);
        endInsertRows();
    }
}

void HistoryListModel::remove(const QUuid& id) {
    const std::optional<int> row = history_->rowOf(id);
    if (!row)
        return;
    const std::optional<int> at = find(*row);
    // An entry the query leaves out goes from the index without a signal, as the list stays the
    // same.
    if (!at) {
        history_->remove(id);
        return;
    }
    beginRemoveRows({}, *at, *at);
    history_->remove(id);
    shown_.erase(shown_.begin() + *at);
    endRemoveRows();
}
