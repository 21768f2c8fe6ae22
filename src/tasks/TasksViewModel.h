#pragma once

#include "tags/Tag.h"
#include "tasks/TaskItem.h"
#include "tasks/TaskList.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class TasksAPI;
class TasksManager;

// The state behind the Tasks tab: the lists, the active list and its tasks with their tags as last loaded,
// the filters, the open dialogs, and the list and task operations of the screen. It lives on the GUI
// thread, follows every change the store announces with a reload on a later turn of the event loop, and
// signals changed() after each change of what it shows.
class TasksViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int scrollToTopMs = 500;
    static constexpr int highlightMs = 1000;
    static constexpr const char* allTags = "all";
    static constexpr const char* bookmarkedTag = "bookmarked";
    static constexpr const char* generalTag = "General";

    // generator is the language-model client; afterGeneration runs on the GUI thread after every list
    // generated and stored (the account profile refresh).
    TasksViewModel(TasksManager& manager, TasksAPI* generator, Clock& clock,
                   std::function<void()> afterGeneration = {}, QObject* parent = nullptr);
    ~TasksViewModel() override;

    TasksManager& manager() const { return manager_; }

    const QList<TaskList>& taskLists() const { return taskLists_; }
    const std::optional<TaskList>& activeTaskList() const { return activeTaskList_; }
    const QList<TaskItem>& tasks() const { return tasks_; }
    bool scrollToTop() const { return scrollToTop_; }
    const std::optional<QUuid>& lastAddedTaskId() const { return lastAddedTaskId_; }

    // Filters; each setter signals changed().
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    int selectedStatusTab() const { return selectedStatusTab_; }
    void setSelectedStatusTab(int tab);
    bool showBookmarked() const { return showBookmarked_; }
    void setShowBookmarked(bool on);
    QString selectedTag() const { return selectedTag_; }
    void setSelectedTag(const QString& tag);

    // Dialog flags: the screen shows a dialog while its flag is set; the dialog clears it to close.
    enum class Dialog { newList, listSelector, editList, specifications, tagManager };
    bool isShown(Dialog dialog) const;
    void setShown(Dialog dialog, bool shown);

    std::optional<TaskList> listToRename;
    std::optional<TaskList> listToDelete;
    QString newListName;
    std::optional<TaskItem> taskToDelete;

    void loadLists();
    void loadTasks();
    // Renames listToRename to newListName as typed; false when the write failed.
    bool renameList();
    bool deleteList(const std::optional<TaskList>& list = std::nullopt);
    // Adds the task on top of the active list; false without an active list or when the store failed.
    bool addTask(const TaskItem& task);
    bool deleteTask(const std::optional<TaskItem>& task = std::nullopt);
    // Stores an edited task of the active list, keeping its stored place and creation time.
    bool saveEditedTask(const TaskItem& task);
    // Makes a list active and reloads.
    void selectList(const QUuid& id);
    // A plain new list, made active; false when it could not be stored.
    bool createList(const QString& name);

    // The active list's tasks through the status tab, search text and bookmark filter, top first.
    QList<TaskItem> filteredTasks() const;
    // filteredTasks through the tag filter: what the list shows.
    QList<TaskItem> displayedTasks() const;
    // The active list's tasks (only the bookmarked ones while the bookmark filter is on), all of them or
    // those with a tag of that name.
    int visibleTaskCount() const;
    int tagTaskCount(const QString& tagName) const;
    // The tags of a task as last loaded, in name order.
    QList<Tag> tagsOf(const QUuid& taskId) const;
    bool taskHasTag(const TaskItem& task, const QString& tagName) const;
    // The position of a task in the active list's full order, for its number.
    std::optional<int> fullListIndex(const QUuid& taskId) const;
    // A drag among the displayed tasks.
    bool moveDisplayedTasks(const QList<int>& sourceOffsets, int destination);
    // The displayed tasks as text for the pasteboard, one numbered line (and description) each.
    QString copyAllText() const;

    static constexpr const char* storeFailedMessage = "The task list could not be saved.";
    // Generates a list and its tasks and stores them together, the new list then active. The error is
    // the text the dialog shows: the generation's own, or storeFailedMessage; nothing is stored then.
    QFuture<std::expected<void, QString>> addTaskListWithAI(const QString& name, const QString& prompt);

Q_SIGNALS:
    void changed();

private:
    void scheduleReload();
    void showTasks(const QList<TaskItem>& tasks);

    TasksManager& manager_;
    TasksAPI* generator_;
    Clock& clock_;
    std::function<void()> afterGeneration_;

    QList<TaskList> taskLists_;
    std::optional<TaskList> activeTaskList_;
    QList<TaskItem> tasks_;
    QHash<QUuid, QList<Tag>> tags_;
    QHash<QUuid, int> positions_;
    bool scrollToTop_ = false;
    std::optional<QUuid> lastAddedTaskId_;
    QString searchText_;
    int selectedStatusTab_ = 0;
    bool showBookmarked_ = false;
    QString selectedTag_ = QString::fromLatin1(allTags);
    QHash<int, bool> dialogs_;
    bool reloadScheduled_ = false;

    std::unique_ptr<ClockTimer> scrollReset_;
    std::unique_ptr<ClockTimer> highlightReset_;
};
