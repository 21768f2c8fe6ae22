/*
 * Keeps a loaded copy of the lists and the active list's tasks and answers the screen's questions
 * from that copy. Writes go to the manager, and after them loadLists or loadTasks reads the store
 * again, so the copy is not patched by hand. Both loads end in showTasks, which replaces the
 * tasks, their tags and their positions together and then signals. Filters do not touch the loaded
 * tasks: filteredTasks and displayedTasks work out the visible rows at each call. Changes
 * announced by the manager arrive through scheduleReload.
 */
#include "tasks/TasksViewModel.h"

#include "core/RawValue.h"
#include "core/WhenReady.h"
#include "platform/Clock.h"
#include "tasks/TasksAPI.h"
#include "tasks/TasksManager.h"

#include <QPromise>
#include <QTimer>

#include <algorithm>

// The two timers only take back the marks that addTask sets, and each signals so the screen drops
// the mark. The first load runs directly instead of through scheduleReload, so the getters hold
// data as soon as the constructor returns.
TasksViewModel::TasksViewModel(TasksManager& manager, TasksAPI* generator, Clock& clock,
                               std::function<void()> afterGeneration, QObject* parent)
    : QObject(parent), manager_(manager), generator_(generator), clock_(clock),
      afterGeneration_(std::move(afterGeneration)) {
    scrollReset_ = clock_.makeTimer([this] {
        scrollToTop_ = false;
        Q_EMIT changed();
    });
    highlightReset_ = clock_.makeTimer([this] {
        lastAddedTaskId_.reset();
        Q_EMIT changed();
    });
    connect(&manager_, &TasksManager::changed, this, &TasksViewModel::scheduleReload);
    loadLists();
}

// Defined here, where ClockTimer is a complete type: the header only declares it, and the
// unique_ptr members need the full type to delete their timers.
TasksViewModel::~TasksViewModel() = default;

void TasksViewModel::scheduleReload() {
    // Several changes of one operation come to one reload, after the operation has finished.
    if (reloadScheduled_)
        return;
    reloadScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the load, so a change announced while it runs can still schedule another
        // reload.
        reloadScheduled_ = false;
        loadLists();
    });
}

// The active list is taken after the lists are read again and must be set before showTasks, which
// reads the tags by its id. Without an active list the screen gets no tasks.
void TasksViewModel::loadLists() {
    taskLists_ = manager_.reloadTaskLists();
    activeTaskList_ = manager_.activeTaskList();
    // The fresh read already holds the active list's tasks.
    showTasks(activeTaskList_ ? activeTaskList_->tasks : QList<TaskItem>{});
}

// Reads only the tasks again. taskLists_ and the task copy inside activeTaskList_ stay as the last
// loadLists left them.
void TasksViewModel::loadTasks() {
    showTasks(activeTaskList_ ? manager_.tasksInList(activeTaskList_->id) : QList<TaskItem>{});
}

// All three members change before the signal, so a listener never sees new tasks with old tags or
// positions.
void TasksViewModel::showTasks(const QList<TaskItem>& tasks) {
    tasks_ = tasks;
    tags_ = activeTaskList_ ? manager_.tagsByTask(activeTaskList_->id) : QHash<QUuid, QList<Tag>>{};
    positions_.clear();
    for (int index = 0; index < tasks_.size(); ++index)
        positions_.insert(tasks_[index].id, index);
    Q_EMIT changed();
}

void TasksViewModel::setSearchText(const QString& text) {
    searchText_ = text;
    Q_EMIT changed();
}

void TasksViewModel::setSelectedStatusTab(int tab) {
    selectedStatusTab_ = tab;
    Q_EMIT changed();
}

void TasksViewModel::setShowBookmarked(bool on) {
    showBookmarked_ = on;
    Q_EMIT changed();
}

void TasksViewModel::setSelectedTag(const QString& tag) {
    selectedTag_ = tag;
    Q_EMIT changed();
}

bool TasksViewModel::isShown(Dialog dialog) const {
    return dialogs_.value(int(dialog), false);
}

// An unchanged flag sends no signal, unlike the filter setters, which signal at each call. A
// dialog with no entry in the hash counts as closed.
void TasksViewModel::setShown(Dialog dialog, bool shown) {
    if (isShown(dialog) == shown)
        return;
    dialogs_.insert(int(dialog), shown);
    Q_EMIT changed();
}

// Works on a copy, so listToRename keeps its old name. The reload also follows a failed write,
// which puts the screen back to what the store holds. The result is false too when no list was
// chosen.
bool TasksViewModel::renameList() {
    bool renamed = false;
    if (listToRename) {
        TaskList list = *listToRename;
        list.name = newListName;
        list.updatedAt = clock_.now();
        renamed = manager_.updateTaskList(list).has_value();
    }
    loadLists();
    return renamed;
}

// A list passed in wins over listToDelete. With neither, nothing is deleted and the result is
// false, but the reload still runs.
bool TasksViewModel::deleteList(const std::optional<TaskList>& list) {
    const std::optional<TaskList> target = list ? list : listToDelete;
    const bool deleted = target && manager_.deleteTaskList(target->id);
    loadLists();
    return deleted;
}

bool TasksViewModel::addTask(const TaskItem& task) {
    if (!activeTaskList_)
        return false;
    TaskItem added = task;
    // Whatever list the caller's task names, it goes into the active one.
    added.listId = activeTaskList_->id;
    if (!manager_.addTask(added))
        return false;
    loadTasks();
    // Marked only after loadTasks, so the signal that announces the mark finds the new task
    // already among the loaded ones.
    lastAddedTaskId_ = added.id;
    scrollToTop_ = true;
    // Restarted by a second add, so each mark lasts its full time after the latest add.
    highlightReset_->start(highlightMs);
    // With adds at 0 ms and 400 ms, the scroll flag falls at 900 ms and the highlight at 1400 ms.
    scrollReset_->start(scrollToTopMs);
    Q_EMIT changed();
    return true;
}

bool TasksViewModel::deleteTask(const std::optional<TaskItem>& task) {
    const std::optional<TaskItem> target = task ? task : taskToDelete;
    const bool deleted = target && manager_.deleteTask(target->id);
    loadTasks();
    return deleted;
}

// A task the store does not know is passed on with the caller's own values. The reload runs on
// failure as well.
bool TasksViewModel::saveEditedTask(const TaskItem& task) {
    TaskItem saved = task;
    if (const auto stored = manager_.taskById(task.id)) {
        // The editor knows nothing of the place or the creation time; the stored ones stay.
        saved.sortOrder = stored->sortOrder;
        saved.createdAt = stored->createdAt;
        saved.listId = stored->listId;
    }
    const bool ok = manager_.saveTask(saved).has_value();
    loadTasks();
    return ok;
}

void TasksViewModel::selectList(const QUuid& id) {
    manager_.setActiveList(id);
    loadLists();
}

bool TasksViewModel::createList(const QString& name) {
    const QDateTime now = clock_.now();
    const TaskList list{.id = QUuid::createUuid(), .name = name, .createdAt = now, .updatedAt = now};
    if (!manager_.createTaskList(list))
        return false;
    // Must come before loadLists, which asks the manager for the active list; otherwise the screen
    // would stay on the former one.
    manager_.setActiveList(list.id);
    loadLists();
    return true;
}

// Tab 1 keeps tasks to do and tab 2 finished ones; any other value lets every status through, so a
// task in progress disappears under both of those tabs. The search ignores case and needs a match
// in the title or the description. The stable sort leaves tasks of equal sortOrder in the order
// they were loaded.
QList<TaskItem> TasksViewModel::filteredTasks() const {
    QList<TaskItem> result;
    for (const TaskItem& task : tasks_) {
        if (selectedStatusTab_ == 1 && task.status != TaskStatus::todo)
            continue;
        if (selectedStatusTab_ == 2 && task.status != TaskStatus::done)
            continue;
        if (!searchText_.isEmpty() && !task.title.contains(searchText_, Qt::CaseInsensitive) &&
            !task.description.contains(searchText_, Qt::CaseInsensitive))
            continue;
        if (showBookmarked_ && !task.isBookmarked)
            continue;
        result.append(task);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const TaskItem& a, const TaskItem& b) { return a.sortOrder < b.sortOrder; });
    return result;
}

QList<TaskItem> TasksViewModel::displayedTasks() const {
    QList<TaskItem> shown = filteredTasks();
    // These two values stand for no tag filter at all. Restricting to bookmarked tasks is the work
    // of showBookmarked_, already applied in filteredTasks.
    if (selectedTag_ == QLatin1String(allTags) || selectedTag_ == QLatin1String(bookmarkedTag))
        return shown;
    shown.removeIf([this](const TaskItem& task) { return !taskHasTag(task, selectedTag_); });
    return shown;
}

// Ignores the status tab, the search text and the selected tag, so the number can be larger than
// the number of rows shown.
int TasksViewModel::visibleTaskCount() const {
    return int(std::count_if(tasks_.begin(), tasks_.end(),
                             [this](const TaskItem& task) { return !showBookmarked_ || task.isBookmarked; }));
}

int TasksViewModel::tagTaskCount(const QString& tagName) const {
    return int(std::count_if(tasks_.begin(), tasks_.end(), [&](const TaskItem& task) {
        return (!showBookmarked_ || task.isBookmarked) && taskHasTag(task, tagName);
    }));
}

QList<Tag> TasksViewModel::tagsOf(const QUuid& taskId) const {
    return tags_.value(taskId);
}

// Compares names exactly, with case. A task without an entry in tags_ has no tags and gives false.
bool TasksViewModel::taskHasTag(const TaskItem& task, const QString& tagName) const {
    const auto found = tags_.constFind(task.id);
    if (found == tags_.cend())
        return false;
    return std::any_of(found->begin(), found->end(), [&](const Tag& tag) { return tag.name == tagName; });
}

// Counts in the loaded order, not among the visible rows: if a filter hides the first two tasks,
// the first visible one still has index 2. An id outside the active list gives nullopt.
std::optional<int> TasksViewModel::fullListIndex(const QUuid& taskId) const {
    const auto found = positions_.constFind(taskId);
    return found == positions_.cend() ? std::nullopt : std::optional(*found);
}

// The offsets count visible rows, so the manager also gets the ids of those rows in their shown
// order. With A, C and E shown, offset 2 means E, wherever it stands in the full list. The reload
// after a refused move restores the stored order.
bool TasksViewModel::moveDisplayedTasks(const QList<int>& sourceOffsets, int destination) {
    QList<QUuid> shown;
    for (const TaskItem& task : displayedTasks())
        shown.append(task.id);
    const bool moved = manager_.moveShownTasks(shown, sourceOffsets, destination).has_value();
    loadTasks();
    return moved;
}

QString TasksViewModel::copyAllText() const {
    QStringList entries;
    const QList<TaskItem> shown = displayedTasks();
    for (int place = 0; place < shown.size(); ++place) {
        const TaskItem& task = shown[place];
        // The three texts go in through one arg call, which fills them in a single pass, so a
        // title containing %3 is copied as it is. Numbers follow the visible rows from 1, not
        // fullListIndex.
        QString entry = QString("%1. %2 %3 [%4]")
                            .arg(place + 1)
                            .arg(task.title, task.isBookmarked ? QString(QChar(0x2605)) : QString(),
                                 toRawValue(task.status));
        if (!task.description.isEmpty())
            entry += "\n\n    " + task.description;
        entries.append(entry);
    }
    return entries.join("\n\n");
}

QFuture<std::expected<void, QString>> TasksViewModel::addTaskListWithAI(const QString& name,
                                                                        const QString& prompt) {
    using Outcome = std::expected<void, QString>;
    if (!generator_) {
        // The future is finished before it is returned, so the caller handles a missing generator
        // the same way as a failed generation. A promise destroyed without finish() would give a
        // cancelled future with no result.
        QPromise<Outcome> promise;
        promise.start();
        promise.addResult(std::unexpected(QString::fromLatin1(storeFailedMessage)));
        promise.finish();
        return promise.future();
    }
    return whenReadyThen(
        this, generator_->generateTaskList(name, prompt),
        [this, prompt](const std::expected<TasksAPI::GeneratedTaskList, ProviderError>& result) -> Outcome {
            if (!result)
                return std::unexpected(result.error().description());
            const QDateTime now = clock_.now();
            // The list gets its id first, because each task is built with it below.
            const TaskList list{.id = QUuid::createUuid(),
                                .name = result->name,
                                .createdAt = now,
                                .updatedAt = now,
                                .originalPrompt = prompt,
                                .specification = result->specification};
            QList<TaskItem> tasks;
            for (int index = 0; index < result->tasks.size(); ++index) {
                TaskItem task = result->tasks[index].toTaskItem(list.id);
                // Keeps the generated order: three tasks get 0, 1 and 2.
                task.sortOrder = index;
                tasks.append(task);
            }
            // List and tasks go to the manager in one call. A failure returns here, before the
            // reload and before afterGeneration_.
            if (!manager_.createTaskListWithTasks(list, tasks))
                return std::unexpected(QString::fromLatin1(storeFailedMessage));
            loadLists();
            if (afterGeneration_)
                afterGeneration_();
            return {};
        });
}
