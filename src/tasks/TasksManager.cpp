/*
 * Reads task lists and tasks out of SQLite, writes changes back and tells listeners about them.
 * Reads decode rows one by one and drop those that do not decode; list changes then refresh the
 * copy held in memory, while task changes touch only the table, so the tasks inside the held lists
 * are as of the last reload. Reordering works on Place values and ends in writeOrder, which turns
 * positions into stored sort orders. Signals and the statistics sink run after the transaction has
 * ended and with mutex_ released, because a listener may call straight back into the store and the
 * mutex is not recursive.
 */
#include "tasks/TasksManager.h"

#include "core/Notifications.h"
#include "core/RawValue.h"
#include "core/StoredValue.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "storage/SqlOrder.h"
#include "storage/SqliteStatement.h"
#include "tags/TagsManager.h"
#include "tasks/TaskStatements.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>

#include <sqlite3.h>

TasksManager::TasksManager(DatabaseManager& database, UserDefaults& defaults,
                           NotificationCenter& notifications, Clock& clock, QObject* parent)
    : QObject(parent), database_(database), defaults_(defaults), notifications_(notifications),
      clock_(clock) {
    loadData();
}

void TasksManager::setStatisticsSink(StatisticsSink sink) {
    // refreshStatistics may copy the sink on a worker thread at the same moment, so the swap needs
    // the lock.
    QMutexLocker lock(&mutex_);
    statisticsSink_ = std::move(sink);
}

// An invalid time gives an empty text. Milliseconds are dropped and no zone is written, so
// parseDate has to read the text back as local time.
QString TasksManager::dateText(const QDateTime& time) {
    if (!time.isValid())
        return {};
    // Written by hand: a pattern through QDateTime::toString costs more than the rest of a row.
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             clock.hour(), clock.minute(), clock.second());
}

// Accepts one shape only, 19 characters with separators at fixed places; absent text or another
// shape gives the clock's current time. So does a well-shaped but impossible date: "2024-02-30
// 10:00:00" passes the separator test and then fails date.isValid().
QDateTime TasksManager::parseDate(const std::optional<QString>& text) const {
    // "yyyy-MM-dd HH:mm:ss" read by hand, for the same reason as dateText.
    const auto number = [&](int from, int length) {
        int value = 0;
        for (int index = from; index < from + length; ++index) {
            const QChar digit = text->at(index);
            // isDigit() also accepts the digits of other scripts. Their codes lie above '9' and
            // would break the subtraction below, so they are turned away here.
            if (!digit.isDigit() || digit.unicode() > '9')
                return -1;
            value = value * 10 + (digit.unicode() - '0');
        }
        return value;
    };
    // The size is tested before any at(), which must not be called past the end; it also covers
    // the reads in number, whose last index is 18.
    if (text && text->size() == 19 && text->at(4) == '-' && text->at(7) == '-' && text->at(10) == ' ' &&
        text->at(13) == ':' && text->at(16) == ':') {
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    return clock_.now();
}

QDateTime TasksManager::parseDate(const std::optional<QString>& text, DateMemo& memo) const {
    // Absent text has no key to remember it by, so it goes round the memo.
    if (!text)
        return parseDate(text);
    const auto known = memo.constFind(*text);
    if (known != memo.cend())
        return *known;
    const QDateTime date = parseDate(text);
    // The fall-back to now is remembered too: rows that share the same unreadable text get one and
    // the same time within a load.
    memo.insert(*text, date);
    return date;
}

std::optional<TaskItem> TasksManager::taskFromRow(const SqliteStatement& row, DateMemo* memo) const {
    const auto id = TaskStatements::usableTaskId(row);
    if (!id)
        return std::nullopt;
    const auto listId = StoredValue::parseUuid(row.textOr(1, {}));
    const auto title = row.text(2);
    const auto status = TaskStatements::statusFrom(row.text(4));
    const auto date = [&](int column) {
        return memo ? parseDate(row.text(column), *memo) : parseDate(row.text(column));
    };
    // isHighlighted is not read from the row, so each task starts unhighlighted after a read.
    return TaskItem{.id = *id,
                    .title = title.value_or(QString()),
                    .description = row.textOr(3, {}),
                    .status = status.value_or(TaskStatus::todo),
                    .isBookmarked = row.int64(5) != 0,
                    .createdAt = date(7),
                    .updatedAt = date(8),
                    .listId = listId.value_or(QUuid()),
                    .sortOrder = int(row.int64(6)),
                    .isHighlighted = false};
}

// Stricter than taskFromRow: a missing name or a NULL date drops the whole list. A date that is
// present but unreadable is accepted and becomes now.
std::optional<TaskList> TasksManager::listFromRow(const SqliteStatement& row, DateMemo& memo) const {
    const auto id = StoredValue::parseUuid(row.textOr(0, {}));
    const auto name = row.text(1);
    if (!id || !name || row.isNull(2) || row.isNull(3))
        return std::nullopt;
    return TaskList{.id = *id,
                    .name = *name,
                    .tasks = {},
                    .createdAt = parseDate(row.text(2), memo),
                    .updatedAt = parseDate(row.text(3), memo),
                    .originalPrompt = row.text(4),
                    .specification = row.text(5)};
}

QList<TaskList> TasksManager::loadTaskLists() const {
    QList<TaskList> lists;
    // One transaction, so a worker's change never shows half made.
    (void)database_.transaction([&]() -> SqlResult {
        // Shared by the lists and the tasks of this load, so a date text that occurs in many rows
        // is converted once.
        DateMemo dates;
        SqliteStatement query(database_.db(), TaskStatements::selectListsSql);
        if (!query.isPrepared())
            return {};
        // The lists by the id text their tasks are stored under; ids that differ only in case share it, and
        // so their tasks, as a query by list id would give them.
        QHash<QString, QList<qsizetype>> listsByKey;
        while (query.step() == SQLITE_ROW) {
            if (auto list = listFromRow(query, dates)) {
                // lists.size() is the index the list is about to get, so this must come before the
                // append. Indexes are kept instead of pointers because the growing list may move
                // its elements.
                listsByKey[StoredValue::uuidText(list->id)].append(lists.size());
                lists.append(std::move(*list));
            }
        }
        if (lists.isEmpty())
            return {};
        // Every task in one pass, sorted here as a query per list sorts them (ORDER BY sort_order): tasks
        // have no index on list_id, so each such query would scan the whole table.
        struct Read {
            // The sort key is taken from the raw column while the row is current. The sortOrder in
            // TaskItem is already narrowed to int and could order unusual stored values
            // differently from SQL.
            SqlOrder sortOrder;
            TaskItem task;
        };
        QHash<QString, QList<Read>> tasksByKey;
        tasksByKey.reserve(listsByKey.size());
        SqliteStatement tasks(database_.db(), TaskStatements::selectAllTasksSql);
        if (tasks.isPrepared()) {
            while (tasks.step() == SQLITE_ROW) {
                const QString key = tasks.textOr(1, {});
                // The stored text is compared as it is, before anything is decoded, so tasks of
                // unknown or dropped lists cost next to nothing.
                if (!listsByKey.contains(key))
                    continue;
                if (auto task = taskFromRow(tasks, &dates))
                    tasksByKey[key].append({SqlOrder::of(tasks, 6), std::move(*task)});
            }
        }
        for (auto read = tasksByKey.begin(); read != tasksByKey.end(); ++read) {
            // Stable, so tasks with equal sort orders stay in the order the scan returned them.
            std::ranges::stable_sort(*read,
                                     [](const Read& a, const Read& b) { return a.sortOrder < b.sortOrder; });
            QList<TaskItem> ordered;
            ordered.reserve(read->size());
            for (Read& each : *read)
                ordered.append(std::move(each.task));
            // More than one index can stand under a key, so the tasks are assigned and not moved;
            // QList shares its data until one copy is changed.
            for (const qsizetype index : listsByKey.value(read.key()))
                lists[index].tasks = ordered;
        }
        return {};
    });
    return lists;
}

// Reads the table and not the held lists, so it also sees task changes made since the last reload.
QList<TaskItem> TasksManager::tasksInList(const QUuid& listId) const {
    QList<TaskItem> tasks;
    TaskStatements::forEachTaskRow(database_.db(), listId, [&](const SqliteStatement& row) {
        if (auto task = taskFromRow(row))
            tasks.append(std::move(*task));
    });
    return tasks;
}

// Skips rows by the same id test as taskFromRow, the only one that makes it give up. The entries
// therefore match those of tasksInList one for one, and an offset into the visible tasks is also
// an index here.
QList<TasksManager::Place> TasksManager::placesInList(const QUuid& listId) const {
    // Only what an order needs: no texts or dates are decoded.
    QList<Place> places;
    TaskStatements::forEachTaskRow(database_.db(), listId, [&](const SqliteStatement& row) {
        if (const auto id = TaskStatements::usableTaskId(row))
            places.append({*id, int(row.int64(6))});
    });
    return places;
}

// A query that cannot be prepared, an unknown id and a row that does not decode all give the same
// empty result.
std::optional<TaskItem> TasksManager::taskById(const QUuid& id) const {
    SqliteStatement query(database_.db(), "SELECT * FROM tasks WHERE id = ?;");
    if (!query.isPrepared())
        return std::nullopt;
    query.bindText(1, StoredValue::uuidText(id));
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return taskFromRow(query);
}

QHash<QUuid, QList<Tag>> TasksManager::tagsByTask(const QUuid& listId) const {
    QHash<QUuid, QList<Tag>> tags;
    // The tag's own columns come first because TagsManager::tagFromRow reads the same row; the
    // task id is added behind them as column 6.
    SqliteStatement query(
        database_.db(), "SELECT g.id, g.name, g.icon, g.color, g.created_at, g.updated_at, tt.task_id "
                        "FROM task_tags tt JOIN tags g ON g.id = tt.tag_id JOIN tasks t ON t.id = tt.task_id "
                        "WHERE t.list_id = ? ORDER BY tt.task_id, g.name;");
    if (!query.isPrepared())
        return tags;
    query.bindText(1, StoredValue::uuidText(listId));
    while (query.step() == SQLITE_ROW) {
        const auto taskId = StoredValue::parseUuid(query.textOr(6, {}));
        if (auto tag = TagsManager::tagFromRow(query); tag && taskId)
            tags[*taskId].append(std::move(*tag));
    }
    return tags;
}

// The saved active id is taken without checking that its list was loaded. The first list steps in
// only when no id could be read, and a newly made default list replaces whatever id was saved.
void TasksManager::loadData() {
    QList<TaskList> lists = loadTaskLists();
    std::optional<QUuid> active =
        StoredValue::parseUuid(defaults_.stringValue(QString::fromLatin1(activeListKey)));
    if (!active && !lists.isEmpty())
        active = lists.first().id;
    if (lists.isEmpty()) {
        const QDateTime now = clock_.now();
        const TaskList fallback{.id = QUuid::createUuid(),
                                .name = QString::fromLatin1(defaultListName),
                                .createdAt = now,
                                .updatedAt = now};
        (void)TaskStatements::insertList(database_.db(), fallback);
        active = fallback.id;
        // Read back from the table, so the held list is what was stored, for example with its
        // dates cut to whole seconds.
        lists = loadTaskLists();
    }
    {
        QMutexLocker lock(&mutex_);
        taskLists_ = lists;
    }
    setActiveListId(active);
}

// Sends no signal; callers that need one use setActiveList or notify themselves. The lock covers
// only the member, not the write to the settings.
void TasksManager::setActiveListId(const std::optional<QUuid>& id) {
    {
        QMutexLocker lock(&mutex_);
        activeListId_ = id;
    }
    if (id)
        defaults_.setValue(QString::fromLatin1(activeListKey), StoredValue::uuidText(*id));
    else
        defaults_.remove(QString::fromLatin1(activeListKey));
}

QList<TaskList> TasksManager::reloadTaskLists() {
    // The database is read before the lock is taken, so threads asking for the held lists do not
    // wait for the query.
    const QList<TaskList> lists = loadTaskLists();
    QMutexLocker lock(&mutex_);
    taskLists_ = lists;
    return lists;
}

QList<TaskList> TasksManager::taskLists() const {
    QMutexLocker lock(&mutex_);
    // The caller gets its own value, which a later reload does not change.
    return taskLists_;
}

std::optional<QUuid> TasksManager::activeListId() const {
    QMutexLocker lock(&mutex_);
    return activeListId_;
}

// Takes the lists and the id as arguments and does not lock, because activeTaskList calls it while
// holding mutex_; locking again would deadlock.
std::optional<TaskList> TasksManager::pickActive(const QList<TaskList>& lists,
                                                 const std::optional<QUuid>& id) const {
    if (!id)
        return lists.isEmpty() ? std::nullopt : std::optional(lists.first());
    for (const TaskList& list : lists) {
        if (list.id == *id)
            return list;
    }
    return std::nullopt;
}

std::optional<TaskList> TasksManager::activeTaskList() const {
    QMutexLocker lock(&mutex_);
    return pickActive(taskLists_, activeListId_);
}

void TasksManager::setActiveList(const QUuid& id) {
    // The id is set before anyone is told, so a listener that asks for the active list gets the
    // new one.
    setActiveListId(id);
    notifyChanged();
    notifications_.post(Notifications::activeTaskListChanged);
}

// On the store's own thread, directly connected slots have run when this returns. From a worker
// the signal is queued and the worker goes on at once; with this as the context object, Qt drops
// the call if the store is destroyed first.
void TasksManager::notifyChanged() {
    if (QThread::currentThread() == thread())
        Q_EMIT changed();
    else
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

void TasksManager::refreshStatistics() {
    StatisticsSink sink;
    {
        // The sink is copied and the lock released before counting and calling, so a slow sink
        // holds up no other thread and may itself use the store.
        QMutexLocker lock(&mutex_);
        sink = statisticsSink_;
    }
    // Tested before counting, since taskCounts loads every list and task.
    if (!sink)
        return;
    const TaskCounts counts = taskCounts();
    sink(counts.total, counts.done);
}

TasksManager::TaskCounts TasksManager::taskCounts() const {
    // Counts what the readers would show: tasks of readable lists whose rows decode.
    TaskCounts counts;
    for (const TaskList& list : loadTaskLists()) {
        counts.total += int(list.tasks.size());
        counts.done += int(std::count_if(list.tasks.begin(), list.tasks.end(), [](const TaskItem& task) {
            return task.status == TaskStatus::done;
        }));
    }
    return counts;
}

TasksManager::Result<void> TasksManager::createTaskList(const TaskList& list) {
    // A single statement, so no transaction is opened. The active list stays as it was, unlike in
    // createTaskListWithTasks.
    if (!TaskStatements::insertList(database_.db(), list))
        return std::unexpected(DatabaseError::insertFailed);
    reloadTaskLists();
    notifyChanged();
    return {};
}

TasksManager::Result<void> TasksManager::createTaskListWithTasks(const TaskList& list,
                                                                 const QList<TaskItem>& tasks) {
    const auto stored = database_.transaction([&]() -> SqlResult {
        if (auto done = TaskStatements::insertList(database_.db(), list); !done)
            return done;
        for (TaskItem task : tasks) {
            // Whatever list id the caller put in the task is overwritten, which is why the loop
            // works on a copy.
            task.listId = list.id;
            if (auto done = TaskStatements::insertTask(database_.db(), task); !done)
                return done;
        }
        return {};
    });
    if (!stored)
        return std::unexpected(DatabaseError::insertFailed);
    // The reload comes first so that the new list is already held when setActiveList announces it.
    // setActiveList emits changed() itself, so no separate notifyChanged is needed.
    reloadTaskLists();
    setActiveList(list.id);
    refreshStatistics();
    return {};
}

TasksManager::Result<void> TasksManager::updateTaskList(const TaskList& list) {
    SqliteStatement update(database_.db(), TaskStatements::updateListSql);
    update.bindText(1, list.name);
    // The time comes from the caller's list; the clock is not asked here, so the caller has to set
    // updatedAt before saving.
    update.bindText(2, dateText(list.updatedAt));
    update.bindOptionalText(3, list.originalPrompt);
    update.bindOptionalText(4, list.specification);
    update.bindText(5, StoredValue::uuidText(list.id));
    if (!TaskStatements::finish(database_.db(), update))
        return std::unexpected(DatabaseError::updateFailed);
    reloadTaskLists();
    notifyChanged();
    return {};
}

TasksManager::Result<void> TasksManager::deleteTaskList(const QUuid& id) {
    if (!TaskStatements::runOnId(database_.db(), "DELETE FROM task_lists WHERE id = ?;", id))
        return std::unexpected(DatabaseError::deleteFailed);
    // The lists are read again after the delete, so first() below cannot be the deleted list. When
    // none is left the active id is cleared, and a default list is made only by the next loadData.
    const QList<TaskList> lists = reloadTaskLists();
    if (activeListId() == id) {
        // The active list is gone: the newest remaining one takes its place.
        if (lists.isEmpty())
            setActiveListId(std::nullopt);
        else
            setActiveList(lists.first().id);
    }
    notifyChanged();
    refreshStatistics();
    return {};
}

QList<TaskItem> TasksManager::tasksOfActiveList() const {
    const auto id = activeListId();
    return id ? tasksInList(*id) : QList<TaskItem>{};
}

TasksManager::Result<void> TasksManager::addTask(const TaskItem& task) {
    const auto added = database_.transaction([&]() -> SqlResult {
        sqlite3* db = database_.db();
        // Stored orders 0, 1, 2 become 1, 2, 3, which frees 0 for the new task. Shift and insert
        // share the transaction, so a failed insert also takes the shift back.
        if (task.sortOrder == 0) {
            // Only the order moves: updated_at stays.
            if (auto done = TaskStatements::runOnId(
                    db, "UPDATE tasks SET sort_order = sort_order + 1 WHERE list_id = ?;", task.listId);
                !done)
                return done;
        }
        return TaskStatements::insertTask(db, task);
    });
    if (!added)
        return std::unexpected(DatabaseError::insertFailed);
    notifyChanged();
    refreshStatistics();
    return {};
}

TasksManager::Result<void> TasksManager::saveTask(const TaskItem& task) {
    // The transaction's own error is only a text, so the kind of failure is carried out of the
    // lambda in this variable.
    DatabaseError failed = DatabaseError::updateFailed; // also when the commit fails
    const auto saved = database_.transaction([&]() -> SqlResult {
        if (auto done = TaskStatements::updateTask(database_.db(), task); !done)
            return done;
        // An UPDATE that matches no row is no error in SQLite, so the row count tells whether the
        // task exists; a row rewritten with equal values still counts. It must be read before
        // another statement runs on the connection.
        if (sqlite3_changes(database_.db()) == 0) {
            failed = DatabaseError::notFound;
            return std::unexpected(QString("no such task"));
        }
        return {};
    });
    if (!saved)
        return std::unexpected(failed);
    notifyChanged();
    refreshStatistics();
    return {};
}

// Each sortOrder in ordered must still be the stored value, since it decides which rows are
// skipped. After deleting the second of four tasks the values are 0, 2, 3: the first row is left
// alone, 2 becomes 1 and 3 becomes 2. Callers run this inside a transaction of their own, so the
// two nest.
bool TasksManager::writeOrder(const QList<Place>& ordered) {
    const auto written = database_.transaction([&]() -> SqlResult {
        // Only rows whose place changed are written; one prepared statement serves them all.
        SqliteStatement update(database_.db(), "UPDATE tasks SET sort_order = ? WHERE id = ?;");
        for (int position = 0; position < ordered.size(); ++position) {
            if (ordered[position].sortOrder == position)
                continue;
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            update.reset();
            update.bindInt(1, position);
            update.bindText(2, StoredValue::uuidText(ordered[position].id));
            if (auto done = TaskStatements::finish(database_.db(), update); !done)
                return done;
        }
        return {};
    });
    return written.has_value();
}

TasksManager::Result<void> TasksManager::deleteTask(const QUuid& id) {
    const auto removed = database_.transaction([&]() -> SqlResult {
        // Read before the delete, because afterwards the row can no longer say which list has to
        // be renumbered.
        const auto task = taskById(id);
        if (auto done = TaskStatements::runOnId(database_.db(), "DELETE FROM tasks WHERE id = ?;", id); !done)
            return done;
        // Its own list closes the gap, whether or not that list is active.
        if (task && !writeOrder(placesInList(task->listId)))
            return TaskStatements::failure(database_.db());
        return {};
    });
    if (!removed)
        return std::unexpected(DatabaseError::deleteFailed);
    notifyChanged();
    refreshStatistics();
    return {};
}

TasksManager::Result<void> TasksManager::normalizeSortOrder() {
    const auto id = activeListId();
    if (!id)
        return std::unexpected(DatabaseError::notFound);
    bool written = false;
    (void)database_.transaction([&]() -> SqlResult {
        QList<Place> places = placesInList(*id);
        // Equal sort orders keep the order they were read in: 0, 5, 5, 9 becomes 0, 1, 2, 3 with
        // the two fives unswapped.
        std::stable_sort(places.begin(), places.end(),
                         [](const Place& a, const Place& b) { return a.sortOrder < b.sortOrder; });
        written = writeOrder(places);
        return written ? SqlResult{} : TaskStatements::failure(database_.db());
    });
    if (!written)
        return std::unexpected(DatabaseError::updateFailed);
    return {};
}

TasksManager::Result<void> TasksManager::moveTasks(const QList<int>& sourceOffsets, int destination) {
    return moveAmong(std::nullopt, sourceOffsets, destination);
}

TasksManager::Result<void> TasksManager::moveShownTasks(const QList<QUuid>& shown,
                                                        const QList<int>& sourceOffsets, int destination) {
    return moveAmong(shown, sourceOffsets, destination);
}

// Only the shown tasks trade places. With A B C D E stored and B D E shown, moving offset 2 to 0
// gives E B D; these fill the slots 1, 3 and 4 that were held before, so the list becomes A E C B
// D. The places are read in the same transaction that writes them, so no other change slips in
// between.
TasksManager::Result<void> TasksManager::moveAmong(const std::optional<QList<QUuid>>& shownIds,
                                                   const QList<int>& sourceOffsets, int destination) {
    const auto listId = activeListId();
    if (!listId)
        return std::unexpected(DatabaseError::notFound);
    bool written = false;
    (void)database_.transaction([&]() -> SqlResult {
        const QList<Place> places = placesInList(*listId);
        QHash<QUuid, int> slotOf;
        slotOf.reserve(places.size());
        for (int index = 0; index < places.size(); ++index)
            slotOf.insert(places[index].id, index);
        QList<QUuid> all;
        if (!shownIds) {
            all.reserve(places.size());
            for (const Place& place : places)
                all.append(place.id);
        }
        const QList<QUuid>& shown = shownIds ? *shownIds : all;
        // The places the shown tasks hold, in shown order; ids that are gone drop out.
        QList<QUuid> present;
        QList<int> slots;
        QList<int> offsets;
        for (int index = 0; index < shown.size(); ++index) {
            const auto slot = slotOf.constFind(shown[index]);
            if (slot == slotOf.cend())
                continue;
            // Offsets count entries of shown, but moved works on present. If the first of four
            // shown ids is gone, offset 3 becomes 2.
            if (sourceOffsets.contains(index))
                offsets.append(int(present.size()));
            present.append(shown[index]);
            slots.append(*slot);
        }
        int presentDestination = 0;
        // The destination shrinks in the same way, by the vanished ids before it. One beyond the
        // end of shown is cut to its size and so means the end.
        for (int index = 0; index < std::min(destination, int(shown.size())); ++index)
            presentDestination += slotOf.contains(shown[index]) ? 1 : 0;
        const QList<QUuid> reordered = moved(present, offsets, presentDestination);
        QList<int> sortedSlots = slots;
        // The view may be sorted differently from the stored order. If it shows D before B, with
        // slots 3 and 1, sorting gives 1 and 3, so D takes the earlier slot and the stored order
        // follows the view.
        std::sort(sortedSlots.begin(), sortedSlots.end());
        QList<Place> ordered = places;
        for (int i = 0; i < reordered.size(); ++i)
            ordered[sortedSlots[i]] = places[slotOf.value(reordered[i])];
        written = writeOrder(ordered);
        return written ? SqlResult{} : TaskStatements::failure(database_.db());
    });
    if (!written)
        return std::unexpected(DatabaseError::updateFailed);
    notifyChanged();
    return {};
}

TasksManager::Result<void> TasksManager::toggleBookmark(const QUuid& id) {
    const auto listId = activeListId();
    if (!listId)
        return std::unexpected(DatabaseError::notFound);
    auto task = taskById(id);
    // A task of another list is reported just like a missing one, so a bookmark can only be
    // flipped in the active list.
    if (!task || task->listId != *listId)
        return std::unexpected(DatabaseError::notFound);
    task->isBookmarked = !task->isBookmarked;
    task->updatedAt = clock_.now();
    // Writes back the task just read with two fields changed. The number of tasks and of finished
    // ones stays the same, so the statistics are not refreshed.
    if (!TaskStatements::updateTask(database_.db(), *task))
        return std::unexpected(DatabaseError::updateFailed);
    notifyChanged();
    return {};
}
