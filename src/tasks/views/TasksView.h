#pragma once

#include "tags/Tag.h"
#include "tasks/TaskItem.h"
#include "tasks/views/TasksEnvironment.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ClockTimer;
class EmptyState;
class ListScreenHeader;
class QPushButton;
class TagFilterButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class ReorderableRowList;
class TaskEditorSlideInView;
class TasksViewModel;

// The Tasks tab: a header with the list selector and the list and task actions, a filter bar, the active
// list's tasks in their order (drag to reorder), the slide-in task editor over the right edge, and the
// dialogs the model's flags ask for.
class TasksView : public QWidget {
    Q_OBJECT
public:
    static constexpr int editorWidth = 781;
    static constexpr int editorDropMs = 500;

    explicit TasksView(TasksEnvironment environment, QWidget* parent = nullptr);
    ~TasksView() override;

    TasksViewModel& model() const { return *model_; }
    TaskEditorSlideInView* editor() const { return editor_; }
    ReorderableRowList* taskList() const { return list_; }
    bool showingEditor() const { return showingEditor_; }

    // Opens the editor on a task; a task not in the active list opens as new.
    void openEditor(const TaskItem& task);
    void closeEditor();
    // A fresh task of the active list (of no list when none is active).
    TaskItem newTask() const;
    // Asks before deleting a task of the active list.
    void requestDelete(const QUuid& taskId);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader(class QVBoxLayout* layout);
    void refresh();
    void rebuildList();
    QWidget* makeRow(int place, QWidget* parent);
    void scrollListToTop();
    void rebuildTagMenu();
    void showFilterActions();
    void presentDialogs();
    void placeEditor(bool animated);
    bool saveEditedTask(const TaskItem& original, const TaskItem& edited);

    TasksEnvironment environment_;
    std::unique_ptr<TasksViewModel> model_;

    ListScreenHeader* header_;
    QPushButton* selector_;
    QPushButton* edit_;
    QPushButton* newList_;
    QPushButton* spec_;
    QPushButton* addTask_;
    TagFilterButton* tagMenu_;
    QToolButton* bookmarks_;
    QToolButton* copyAll_;
    QLineEdit* search_;
    QStackedWidget* content_;
    ReorderableRowList* list_;
    // The tasks the list shows, in order, and the stored tags their rows were built with.
    QList<TaskItem> shown_;
    QList<Tag> storedTags_;
    EmptyState* empty_;

    QWidget* dimming_;
    TaskEditorSlideInView* editor_ = nullptr;
    bool showingEditor_ = false;
    QPointer<QVariantAnimation> slide_;
    std::unique_ptr<ClockTimer> editorDrop_;
    std::unique_ptr<ClockTimer> copyAllReset_;
    bool showCopyAllSuccess_ = false;
    QPointer<QWidget> openDialog_;
    int shownTaskCount_ = -1;
    bool refreshScheduled_ = false;
};
