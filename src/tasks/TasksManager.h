#pragma once

#include "storage/DatabaseError.h"
#include "tags/Tag.h"
#include "tasks/TaskItem.h"
#include "tasks/TaskList.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <expected>
#include <functional>
#include <optional>

class Clock;
class DatabaseManager;
class NotificationCenter;
class SqliteStatement;
class UserDefaults;

// The store of task lists and their tasks (tables task_lists and tasks, made by the schema steps) and of
// the active list's id under activeListKey. Failures reach callers only as false, empty or absent results.
//
// Callable from any thread: voice commands add tasks from a worker. The loaded lists and the active id sit
// under a lock; every change of more than one statement runs in one transaction of the database, so
// another thread's statements never land in the middle of it. changed() is always emitted on the thread
// the store lives on (the main thread), also for a change made on a worker.
class TasksManager : public QObject {
    Q_OBJECT
public:
    // Loads at once (loadData): the list "Default" exists and is active from the first start.
    TasksManager(DatabaseManager& database, UserDefaults& defaults, NotificationCenter& notifications,
                 Clock& clock, QObject* parent = nullptr);

    static constexpr const char* activeListKey = "activeTaskListId";
    static constexpr const char* defaultListName = "Default";
    // Stored dates: local time, whole seconds.
    static constexpr const char* datePattern = "yyyy-MM-dd HH:mm:ss";

    struct TaskCounts {
        int total = 0;
        int done = 0;
        bool operator==(const TaskCounts&) const = default;
    };
    // Receives the counts after every change of the number of tasks or of finished tasks; the owner
    // hands them to the usage statistics. May be called on any thread.
    using StatisticsSink = std::function<void(int total, int done)>;
    void setStatisticsSink(StatisticsSink sink);

    // Reloads the lists and picks the active one; makes "Default" when there is no list.
    void loadData();
    // Replaces the held lists with a fresh read and returns them.
    QList<TaskList> reloadTaskLists();
    // The lists as last loaded, newest first.
    QList<TaskList> taskLists() const;
    std::optional<QUuid> activeListId() const;
    // The held list with the active id (none when that list is gone: there is no fall-back); without an
    // active id the first held list.
    std::optional<TaskList> activeTaskList() const;
    // Stores the id (whether or not such a list exists), then changed() and "ActiveTaskListChanged".
    void setActiveList(const QUuid& id);

    template <typename T> using Result = std::expected<T, DatabaseError>;

    // Each change reports its failure as a DatabaseError: notFound when the list, task or active list it
    // needs is not stored, else the kind of write that failed; nothing is changed then.
    // Each reloads and emits changed() on success.
    Result<void> createTaskList(const TaskList& list);
    // A list and its tasks in one transaction, the list then active; nothing is stored when any insert
    // fails.
    Result<void> createTaskListWithTasks(const TaskList& list, const QList<TaskItem>& tasks);
    Result<void> updateTaskList(const TaskList& list);
    // The list's tasks go with it. When it was the active list, the newest remaining list becomes active.
    Result<void> deleteTaskList(const QUuid& id);

    QList<TaskItem> tasksOfActiveList() const;
    // A task with sort order 0 goes on top and pushes its list down by one; any other sort order is
    // inserted as it is. On a failure nothing moved.
    Result<void> addTask(const TaskItem& task);
    // Writes the task as it is (its own updatedAt and sortOrder).
    Result<void> saveTask(const TaskItem& task);
    // Deletes the task and renumbers its list from 0.
    Result<void> deleteTask(const QUuid& id);
    // Offsets into the active list's full order; the moved tasks keep their relative order and land
    // before the task that stood at destination.
    Result<void> moveTasks(const QList<int>& sourceOffsets, int destination);
    // The same for a filtered view of the active list: offsets into shown (task ids in shown order). The
    // shown tasks are reordered among the places they held; tasks not shown keep theirs.
    Result<void> moveShownTasks(const QList<QUuid>& shown, const QList<int>& sourceOffsets, int destination);
    // Flips the bookmark of a task of the active list; notFound for any other task.
    Result<void> toggleBookmark(const QUuid& id);
    // Renumbers the active list 0, 1, 2... keeping its order.
    Result<void> normalizeSortOrder();

    TaskCounts countTasks() const { return taskCounts(); }
    TaskCounts taskCounts() const;

    // Every task as {listName, title, description}, lists newest first; none when it cannot be read.
    std::optional<QByteArray> exportSimpleTasks() const;
    // Replaces every list and task by those of the document in one transaction; false leaves the store as
    // it was. Lists are made in order of first appearance; the newest becomes active.
    bool importSimpleTasks(const QByteArray& document);

    // Fresh reads; rows that cannot be decoded are skipped.
    QList<TaskList> loadTaskLists() const;
    QList<TaskItem> tasksInList(const QUuid& listId) const;
    std::optional<TaskItem> taskById(const QUuid& id) const;
    // The tags of every task of a list in one query, each task's tags in name order; tasks without tags
    // are missing.
    QHash<QUuid, QList<Tag>> tagsByTask(const QUuid& listId) const;

    // Stored date texts; a text that is no date reads as now.
    static QString dateText(const QDateTime& time);
    QDateTime parseDate(const std::optional<QString>& text) const;

    // items with the ones at sourceOffsets moved before the item that stood at destination (at the end
    // when destination is the count), keeping their relative order.
    template <typename T>
    static QList<T> moved(const QList<T>& items, QList<int> sourceOffsets, int destination);

Q_SIGNALS:
    void changed();

private:
    // A task's id and stored order, all a reordering reads.
    struct Place {
        QUuid id;
        int sortOrder = 0;
    };

    // Date texts already read in one load, by text: a local date costs a time zone lookup.
    using DateMemo = QHash<QString, QDateTime>;
    QDateTime parseDate(const std::optional<QString>& text, DateMemo& memo) const;
    std::optional<TaskItem> taskFromRow(const SqliteStatement& row, DateMemo* memo = nullptr) const;
    // The list without its tasks.
    std::optional<TaskList> listFromRow(const SqliteStatement& row, DateMemo& memo) const;
    QList<Place> placesInList(const QUuid& listId) const;
    // Gives each task its index in ordered as sort order.
    bool writeOrder(const QList<Place>& ordered);
    // shownIds: the shown tasks in shown order, or none for the whole active list.
    Result<void> moveAmong(const std::optional<QList<QUuid>>& shownIds, const QList<int>& sourceOffsets,
                           int destination);
    void notifyChanged();
    void refreshStatistics();
    void setActiveListId(const std::optional<QUuid>& id);
    std::optional<TaskList> pickActive(const QList<TaskList>& lists, const std::optional<QUuid>& id) const;

    DatabaseManager& database_;
    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    Clock& clock_;

    mutable QMutex mutex_; // guards the members below
    QList<TaskList> taskLists_;
    std::optional<QUuid> activeListId_;
    StatisticsSink statisticsSink_;
};

template <typename T>
QList<T> TasksManager::moved(const QList<T>& items, QList<int> sourceOffsets, int destination) {
    std::sort(sourceOffsets.begin(), sourceOffsets.end());
    sourceOffsets.erase(std::unique(sourceOffsets.begin(), sourceOffsets.end()), sourceOffsets.end());
    QList<T> moving;
    QList<T> rest;
    int insertAt = 0;
    for (int index = 0; index < items.size(); ++index) {
        if (std::binary_search(sourceOffsets.begin(), sourceOffsets.end(), index)) {
            moving.append(items[index]);
        } else {
            if (index < destination)
                ++insertAt;
            rest.append(items[index]);
        }
    }
    for (int i = 0; i < moving.size(); ++i)
        rest.insert(insertAt + i, moving[i]);
    return rest;
}
