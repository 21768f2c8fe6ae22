/*
 * Builds the tasks screen and turns clicks into calls on the view model or the tasks manager.
 * Updates travel in a loop: a handler alters the model, the model's changed signal queues
 * refresh(), and refresh() redraws the header, the tag menu and the rows and opens the dialog that
 * the model's flags ask for. The slide-in editor has its own life: openEditor() builds it,
 * closeEditor() slides it out, and a clock timer deletes it afterwards. shown_ and storedTags_
 * must be set before the row list is filled, because makeRow() reads them.
 */
#include "tasks/views/TasksView.h"

#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "tags/TagsManager.h"
#include "tags/views/TagManagementView.h"
#include "tags/views/TagSheet.h"
#include "tasks/TasksManager.h"
#include "tasks/TasksViewModel.h"
#include "tasks/views/TaskCards.h"
#include "tasks/views/TaskEditorSlideInView.h"
#include "tasks/views/TaskItemView.h"
#include "tasks/views/TaskListDialogs.h"
#include "ui/AppTextField.h"
#include "ui/EmptyState.h"
#include "ui/FormText.h"
#include "ui/ListScreenHeader.h"
#include "ui/ReorderableRowList.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QDataStream>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int taskRowHeight = 64;

// The layer that dims the screen behind the editor; a click on it closes the editor without saving.
class DimmingLayer : public QWidget {
public:
    DimmingLayer(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), onClick_(std::move(onClick)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The scheme is read on each paint, so a repaint after a scheme change picks the matching
        // tint: near-black at 60% in dark, white at 45% in light.
        const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
        QColor color = dark ? QColor(0x19, 0x19, 0x1B) : QColor(0xFF, 0xFF, 0xFF);
        color.setAlphaF(dark ? 0.6f : 0.45f);
        painter.fillRect(rect(), color);
    }
    // Neither the button nor the position is checked, so releasing any mouse button counts as the
    // click.
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

TasksView::TasksView(TasksEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    // The model comes first because buildHeader() connects handlers that use it and refresh()
    // reads it at the end of this constructor.
    model_ = std::make_unique<TasksViewModel>(environment_.tasks, environment_.generator, environment_.clock,
                                              environment_.afterGeneration);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    buildHeader(layout);

    content_ = new QStackedWidget(this);
    auto* noList = new QLabel(tr("No task list selected"), content_);
    noList->setAlignment(Qt::AlignCenter);
    noList->setFont(Theme::systemFont(15, QFont::Medium));
    empty_ = new EmptyState(QStringLiteral("bolt.horizontal"), 60, tr("No tasks added yet"),
                            tr("Click '+ Task' to create a new task"), content_);
    // Both places given to the reorder callback are positions in the displayed list, which a
    // filter can make shorter than the full one; the model does the translation.
    list_ = new ReorderableRowList(
        taskRowHeight, [this](int place, QWidget* parent) { return makeRow(place, parent); },
        [this](int source, int destination) { model_->moveDisplayedTasks({source}, destination); }, content_);
    list_->setAccessibleName(tr("Tasks"));
    // The order of these three calls fixes the page numbers that rebuildList() switches to: 0 for
    // no list, 1 for the empty state, 2 for the rows.
    content_->addWidget(noList);
    content_->addWidget(empty_);
    content_->addWidget(list_);
    layout->addWidget(content_, 1);

    // The layer and the editor are children of the view but stay out of its layout, so they can
    // lie over the content; resizeEvent() has to size them by hand.
    dimming_ = new DimmingLayer([this] { closeEditor(); }, this);
    dimming_->hide();
    // Deletes the editor once it has slid out. The pointer is reset as well, because closeEditor()
    // and placeEditor() test it for null.
    editorDrop_ = environment_.clock.makeTimer([this] {
        delete editor_;
        editor_ = nullptr;
    });
    // Turns the check mark of the copy button back into its normal symbol when the time is up.
    copyAllReset_ = environment_.clock.makeTimer([this] {
        showCopyAllSuccess_ = false;
        showFilterActions();
    });
    // The symbols are drawn in a fixed colour, so a scheme change has to draw them again.
    // Following one button is enough, as the call redraws both.
    Theme::follow(bookmarks_, [this] { showFilterActions(); });

    // Later, never inside the handler of a row that a rebuild would delete.
    connect(model_.get(), &TasksViewModel::changed, this, [this] {
        // Several changes in a row give a single refresh: a tab click calls three model methods,
        // yet the first signal queues the work and the later ones return here.
        if (refreshScheduled_)
            return;
        refreshScheduled_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the refresh, so a change signalled while refreshing queues
                // another round instead of being lost.
                refreshScheduled_ = false;
                refresh();
            },
            Qt::QueuedConnection);
    });
    // Rows and the tag menu show tag names, icons and colours, so a change to the tags has to
    // reach the list through a reload.
    connect(&environment_.tags, &TagsManager::tagsChanged, this, [this] { model_->loadTasks(); });
    NotificationCenter::shared().addObserver(
        Notifications::showTaskDeleteSheet, this, [this](const Notification& notification) {
            // An id that does not parse gives an empty optional, and the notification is then
            // ignored.
            const auto id =
                StoredValue::parseUuid(notification.userInfo.value(NotificationKeys::taskId).toString());
            // Asked once the row's click has returned: the confirmation waits for the user, and the press
            // (also one made by assistive technology, which waits for its answer) must not wait with it.
            if (id)
                QMetaObject::invokeMethod(
                    this, [this, id] { requestDelete(*id); }, Qt::QueuedConnection);
        });
    // The first fill is done directly, since no change signal has asked for one yet.
    refresh();
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
TasksView::~TasksView() = default;

void TasksView::buildHeader(QVBoxLayout* layout) {
    header_ = new ListScreenHeader(QStringLiteral("checklist"), tr("Search tasks..."), this);
    selector_ = header_->selector();
    edit_ = header_->addButton(QStringLiteral("square.and.pencil"), tr("Edit"));
    newList_ = header_->addButton(QStringLiteral("plus.rectangle.on.folder"), tr("+ List"),
                                  tr("Create new task list"));
    spec_ = header_->addButton(QStringLiteral("sparkles"), tr("Spec"), tr("View and edit AI specifications"));
    addTask_ = header_->addButton(QStringLiteral("plus"), tr("Task"), tr("Add Task"));

    // The order matters: the chosen segment's number goes to the model unchanged as the status
    // tab, and refresh() sets it back the same way.
    for (const QString& name : {tr("All"), tr("To Do"), tr("Complete")})
        header_->addSegment(name);
    // A tab shows that status of the whole list: the bookmark filter goes.
    connect(header_, &ListScreenHeader::segmentChosen, this, [this](int tab) {
        model_->setSelectedStatusTab(tab);
        model_->setShowBookmarked(false);
        model_->loadTasks();
    });
    tagMenu_ = header_->tagMenu();

    bookmarks_ = new QToolButton(this);
    bookmarks_->setAutoRaise(true);
    copyAll_ = TagSheetParts::symbolButton("doc.on.doc", 15, Theme::color(NamedColor::AppAccentText, this),
                                           tr("Copy all displayed tasks"), this);
    header_->addTrailing(bookmarks_);
    header_->addTrailing(copyAll_);
    search_ = header_->searchField();
    layout->addWidget(header_);
    layout->addSpacing(14);

    connect(selector_, &QPushButton::clicked, this,
            [this] { model_->setShown(TasksViewModel::Dialog::listSelector, true); });
    connect(edit_, &QPushButton::clicked, this, [this] {
        // The dialog's rename works on these two fields, so they are filled before the flag that
        // opens it is set.
        model_->listToRename = model_->activeTaskList();
        model_->newListName = model_->activeTaskList() ? model_->activeTaskList()->name : QString();
        model_->setShown(TasksViewModel::Dialog::editList, true);
    });
    connect(newList_, &QPushButton::clicked, this,
            [this] { model_->setShown(TasksViewModel::Dialog::newList, true); });
    connect(spec_, &QPushButton::clicked, this,
            [this] { model_->setShown(TasksViewModel::Dialog::specifications, true); });
    connect(addTask_, &QPushButton::clicked, this, [this] { openEditor(newTask()); });
    connect(bookmarks_, &QToolButton::clicked, this, [this] {
        model_->setShowBookmarked(!model_->showBookmarked());
        model_->loadTasks();
    });
    connect(copyAll_, &QToolButton::clicked, this, [this] {
        environment_.pasteboard.clear();
        environment_.pasteboard.setText(model_->copyAllText());
        showCopyAllSuccess_ = true;
        showFilterActions();
        // A second click while the mark is showing copies again but does not extend the time:
        // clicks at 0 and 600 ms still end the mark at 1000 ms.
        if (!copyAllReset_->isActive())
            copyAllReset_->start(1000);
    });
    connect(header_, &ListScreenHeader::searchEdited, this,
            [this](const QString& text) { model_->setSearchText(text); });
}

// Only builds the value; nothing is stored until the editor saves it. Without an active list the
// list id is a fresh random one, which matches no stored list.
TaskItem TasksView::newTask() const {
    const QDateTime now = environment_.clock.now();
    return TaskItem{.id = QUuid::createUuid(),
                    .createdAt = now,
                    .updatedAt = now,
                    .listId = model_->activeTaskList() ? model_->activeTaskList()->id : QUuid::createUuid()};
}

// Brings every part of the screen in line with the model. It can run at any time after
// construction, as it reads the whole state and does not depend on what changed.
void TasksView::refresh() {
    const auto& active = model_->activeTaskList();
    header_->setSelectorText(active ? active->name : tr("Select List"));
    edit_->setVisible(active.has_value());
    edit_->setEnabled(!model_->taskLists().isEmpty());
    spec_->setVisible(active.has_value());
    // The specifications come from the prompt a list was generated from, so a list without one
    // leaves the button visible but disabled.
    spec_->setEnabled(active && active->originalPrompt.has_value());
    // A task needs a list to go to.
    addTask_->setEnabled(active.has_value());
    header_->setChosenSegment(model_->selectedStatusTab());
    showFilterActions();
    // Setting the text moves the cursor to the end, so it is left alone while it already matches;
    // otherwise typing in the middle of a search would make the cursor jump.
    if (search_->text() != model_->searchText())
        search_->setText(model_->searchText());
    rebuildTagMenu();
    rebuildList();
    presentDialogs();
}

// The bookmark filter and copy-all marks, in the colours of the scheme shown.
void TasksView::showFilterActions() {
    const bool bookmarked = model_->showBookmarked();
    bookmarks_->setIcon(QIcon(TagSheetParts::symbol(
        bookmarked ? "bookmark.fill" : "bookmark", 17,
        Theme::color(bookmarked ? NamedColor::AppAccentText : NamedColor::AppTextPrimary, this))));
    bookmarks_->setToolTip(bookmarked ? tr("Show all tasks") : tr("Show bookmarked tasks"));
    bookmarks_->setAccessibleName(bookmarks_->toolTip());
    copyAll_->setIcon(
        QIcon(TagSheetParts::symbol(showCopyAllSuccess_ ? "checkmark.circle.fill" : "doc.on.doc", 15,
                                    Theme::color(NamedColor::AppAccentText, this))));
    copyAll_->setToolTip(showCopyAllSuccess_ ? tr("Copied!") : tr("Copy all displayed tasks"));
}

void TasksView::rebuildTagMenu() {
    const QList<Tag> tags = environment_.tags.tags();
    const QString selected = model_->selectedTag();
    // Tags are matched by name. While the filter stands on the entry for all tags, no stored tag
    // is normally found and the button falls back to its general icon and title.
    const auto current =
        std::find_if(tags.begin(), tags.end(), [&](const Tag& tag) { return tag.name == selected; });
    const QColor primary = Theme::color(NamedColor::AppTextPrimary, this);
    tagMenu_->showTag(current != tags.end() ? current->icon : QStringLiteral("tag"),
                      current != tags.end() ? current->name : tr("Tags"), current != tags.end());
    QMenu* menu = tagMenu_->menu();
    // Clearing deletes the menu's own actions. That must not happen inside the handler of one of
    // them, which the queued refresh in the constructor ensures.
    menu->clear();
    QAction* all = menu->addAction(QStringLiteral("%1 (%2)").arg(tr("All")).arg(model_->visibleTaskCount()));
    all->setCheckable(true);
    all->setChecked(selected == QLatin1String(TasksViewModel::allTags));
    connect(all, &QAction::triggered, this, [this] { model_->setSelectedTag(TasksViewModel::allTags); });
    for (const Tag& tag : tags) {
        QAction* item = menu->addAction(
            QIcon(TagSheetParts::symbol(tag.icon, 12, tag.symbolColor(Theme::schemeOf(this)))),
            QStringLiteral("%1 (%2)").arg(FormText::literal(tag.name)).arg(model_->tagTaskCount(tag.name)));
        item->setCheckable(true);
        item->setChecked(tag.name == selected);
        // The name is copied into the handler, since the loop variable belongs to a local list
        // that is gone by the time the entry is chosen.
        connect(item, &QAction::triggered, this, [this, name = tag.name] { model_->setSelectedTag(name); });
    }
    menu->addSeparator();
    QAction* manage = menu->addAction(QIcon(TagSheetParts::symbol("tag", 12, primary)), tr("Manage"));
    connect(manage, &QAction::triggered, this,
            [this] { model_->setShown(TasksViewModel::Dialog::tagManager, true); });
}

// Picks the page to show and, for a list with visible tasks, updates the rows while keeping those
// whose content is unchanged.
void TasksView::rebuildList() {
    if (!model_->activeTaskList()) {
        content_->setCurrentIndex(0);
        return;
    }
    const QList<TaskItem> shown = model_->displayedTasks();
    if (shown.isEmpty()) {
        // A list whose tasks the search or the filters hide is not an empty list.
        const bool hidden = !model_->tasks().isEmpty();
        if (hidden)
            empty_->setTexts(tr("No matching tasks found"), tr("Try adjusting your search or filters."));
        else
            empty_->setTexts(tr("No tasks added yet"), tr("Click '+ Task' to create a new task"));
        content_->setCurrentIndex(1);
        return;
    }
    content_->setCurrentIndex(2);
    // Read before the rows change, because replacing them can change the scroll range and with it
    // the current value.
    const int scroll = list_->verticalScrollBar()->value();
    // Must be set before setRows(), which asks makeRow() for rows by their place in this list.
    shown_ = shown;
    const QList<Tag> storedTags = environment_.tags.tags();
    // Rows without tags of their own show a stored one: any change there builds every row again.
    if (storedTags != storedTags_)
        list_->setRowCount(0);
    storedTags_ = storedTags;
    // A row is kept while what it shows is the same: a reload that changes nothing (the end of a
    // highlight, say) must not take away a row the user is pressing.
    QList<QByteArray> keys;
    keys.reserve(shown_.size());
    for (const TaskItem& task : std::as_const(shown_)) {
        QByteArray key;
        QDataStream out(&key, QIODevice::WriteOnly);
        // The key has to cover whatever a row displays or hands to its callbacks; a field missing
        // here would leave an outdated row standing after that field changed. The place in the
        // full list is included, so moving a task also rebuilds the rows whose number shifts.
        out << task.id << task.title << task.description << toRawValue(task.status) << task.isBookmarked
            << task.createdAt << task.updatedAt << task.sortOrder
            << model_->fullListIndex(task.id).value_or(-1);
        for (const Tag& tag : model_->tagsOf(task.id))
            out << tag.name << tag.icon << tag.color;
        keys.append(key);
    }
    list_->setRows(keys);
    const int count = int(model_->tasks().size());
    // The count is that of the whole list, not of the rows shown. Going from 5 tasks to 6 scrolls
    // to the top, while a search that leaves 2 of 5 keeps the count at 5 and the offset as it was.
    // The starting value of -1 stops the first fill from counting as a change.
    if (model_->scrollToTop() || (shownTaskCount_ >= 0 && count != shownTaskCount_))
        scrollListToTop();
    else
        list_->verticalScrollBar()->setValue(scroll);
    shownTaskCount_ = count;
}

QWidget* TasksView::makeRow(int place, QWidget* parent) {
    // Copied, and captured by value below, because shown_ is replaced on a later refresh while
    // this row may be kept.
    const TaskItem task = shown_.at(place);
    TaskItemView::Callbacks callbacks{
        .onEdit = [this, task] { openEditor(task); },
        .onStatusChange =
            [this](const TaskItem& changed) {
                // Saved through the tasks manager directly, so the model has to be told to load
                // again before the screen follows.
                environment_.tasks.saveTask(changed);
                model_->loadTasks();
            },
        .onToggleBookmark =
            [this, id = task.id] {
                if (environment_.tasks.toggleBookmark(id))
                    model_->loadTasks();
            },
    };
    auto* row = new TaskItemView(
        task, model_->fullListIndex(task.id),
        TaskItemView::displayTag(model_->tagsOf(task.id), storedTags_, environment_.clock.now()),
        std::move(callbacks), environment_.pasteboard, environment_.clock, parent);
    // The highlight is set only when a row is built; a row that is kept does not pass through
    // here.
    if (model_->lastAddedTaskId() == task.id)
        row->setHighlighted(true);
    return row;
}

void TasksView::scrollListToTop() {
    QScrollBar* bar = list_->verticalScrollBar();
    // Already at the top, so no animation is needed.
    if (bar->value() == 0)
        return;
    auto* scroll = new QVariantAnimation(list_);
    scroll->setStartValue(bar->value());
    scroll->setEndValue(0);
    scroll->setDuration(250);
    scroll->setEasingCurve(QEasingCurve::InOutQuad);
    // The scroll bar is the context object, so the connection ends with it if it goes before the
    // animation does.
    connect(scroll, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant& value) { bar->setValue(value.toInt()); });
    scroll->start(QAbstractAnimation::DeleteWhenStopped);
}

// Shows at most one dialog at a time. Flags that are set meanwhile stay in the model and get their
// turn when the open dialog has finished.
void TasksView::presentDialogs() {
    using Dialog = TasksViewModel::Dialog;
    if (openDialog_)
        return;
    const auto present = [this](QDialog* dialog, Dialog flag) {
        openDialog_ = dialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, flag] {
            // The pointer is cleared at once, because the dialog object itself is deleted later
            // and would still block the next one.
            openDialog_.clear();
            model_->setShown(flag, false);
            // Another flag may have been set while this one was shown (the selector opens the new-list
            // dialog).
            QMetaObject::invokeMethod(
                this, [this] { presentDialogs(); }, Qt::QueuedConnection);
        });
        // open() returns immediately, so the refresh that led here can finish; the outcome arrives
        // through the finished signal.
        dialog->open();
    };
    // The new-list dialog is tested first, so it wins when both its flag and another one are set.
    if (model_->isShown(Dialog::newList)) {
        present(new NewTaskListView(*model_, environment_, this), Dialog::newList);
    } else if (model_->isShown(Dialog::listSelector)) {
        present(new TaskListSelectorDialog(*model_, this), Dialog::listSelector);
    } else if (model_->isShown(Dialog::editList)) {
        if (!model_->activeTaskList()) {
            // With no list to edit the flag is taken back; left set, it would bring up the dialog
            // as soon as a list became active.
            model_->setShown(Dialog::editList, false);
            return;
        }
        // A copy, because the active list may change or be reloaded while the dialog is open.
        const TaskList list = *model_->activeTaskList();
        present(new EditTaskListView(
                    list, int(model_->taskLists().size()),
                    [this](const QString& name) {
                        model_->newListName = name;
                        return model_->renameList();
                    },
                    [this, list] { model_->deleteList(list); }, this),
                Dialog::editList);
    } else if (model_->isShown(Dialog::specifications)) {
        present(new AISpecificationsDialog(
                    model_->activeTaskList(), environment_.pasteboard,
                    [this](const TaskList& list) {
                        const bool saved = environment_.tasks.updateTaskList(list).has_value();
                        // The lists are loaded again even when the update failed, so the model
                        // shows what is stored.
                        model_->loadLists();
                        return saved;
                    },
                    environment_.clock, this),
                Dialog::specifications);
    } else if (model_->isShown(Dialog::tagManager)) {
        // This sheet is created and opened by its own class on the window, so only the tracking
        // and the flag are handled here.
        auto* sheet = TagManagementView::present(environment_.tags, window());
        openDialog_ = sheet;
        connect(sheet, &QDialog::finished, this, [this] {
            openDialog_.clear();
            model_->setShown(Dialog::tagManager, false);
        });
    }
}

void TasksView::openEditor(const TaskItem& task) {
    // A drop still pending from the last close would otherwise delete the new editor up to half a
    // second after it opened.
    editorDrop_->stop();
    // The old editor goes immediately, so this must not be called from inside one of its own
    // callbacks.
    delete editor_;
    const bool isNew = !model_->fullListIndex(task.id).has_value();
    TaskEditorSlideInView::Callbacks callbacks{
        .onSave = [this, task](const TaskItem& edited) { return saveEditedTask(task, edited); },
        .onCancel = [this](const TaskItem&) { closeEditor(); },
        .onDelete =
            [this, task] {
                model_->deleteTask(task);
                closeEditor();
            },
        .onShowTagManager = [this] { model_->setShown(TasksViewModel::Dialog::tagManager, true); },
        .tasksCount = [this](const QString& name) { return model_->tagTaskCount(name); },
    };
    editor_ = new TaskEditorSlideInView(task, isNew, environment_, std::move(callbacks), this);
    editor_->setAccessibleName(isNew ? tr("New Task") : tr("Edit Task"));
    // Set before placeEditor(), which derives the target position from it.
    showingEditor_ = true;
    dimming_->setGeometry(rect());
    dimming_->show();
    // The order of the two raise() calls puts the layer over the screen and the editor over the
    // layer.
    dimming_->raise();
    editor_->show();
    editor_->raise();
    placeEditor(true);
    editor_->titleField()->lineEdit()->setFocus();
}

bool TasksView::saveEditedTask(const TaskItem& original, const TaskItem& edited) {
    // Checked at the time of saving, not taken from when the editor opened: a task that has left
    // the active list in the meantime is added instead of updated. If saving fails, the editor
    // stays open with the user's input.
    const bool exists = model_->fullListIndex(original.id).has_value();
    const bool saved = exists ? model_->saveEditedTask(edited) : model_->addTask(edited);
    if (saved)
        closeEditor();
    return saved;
}

void TasksView::closeEditor() {
    // Does nothing while the editor is already sliding out, so a repeated call restarts neither
    // the animation nor the timer.
    if (!editor_ || !showingEditor_)
        return;
    showingEditor_ = false;
    dimming_->hide();
    placeEditor(true);
    // The slide takes 400 ms and the drop comes after 500, so the panel has left before it is
    // deleted. The delay also lets the editor callback that asked for closing return first.
    editorDrop_->start(editorDropMs);
}

// Puts the editor at its open or closed place, depending on showingEditor_. In a view 1200 wide,
// open is x = 1200 - 781 = 419 and closed is x = 1200, just past the right edge. In a view 700
// wide, the editor shrinks to 700 and opens at x = 0.
void TasksView::placeEditor(bool animated) {
    if (!editor_)
        return;
    const int height = this->height();
    const int open = std::max(0, width() - editorWidth);
    const int target = showingEditor_ ? open : width();
    editor_->resize(std::min(editorWidth, width()), height);
    if (!animated) {
        editor_->move(target, 0);
        return;
    }
    if (slide_)
        slide_->stop();
    slide_ = new QVariantAnimation(this);
    // A new panel still stands at x = 0, so opening starts from the right edge instead. Closing
    // starts from wherever the panel is, even halfway through opening.
    slide_->setStartValue(editor_->x() == 0 && showingEditor_ ? width() : editor_->x());
    slide_->setEndValue(target);
    slide_->setDuration(400);
    // This curve runs a little past the target and then settles back.
    slide_->setEasingCurve(QEasingCurve::OutBack);
    // The guarded pointer becomes null when the editor is deleted, so a slide that is still
    // running has nothing to move.
    QPointer<TaskEditorSlideInView> panel = editor_;
    connect(slide_, &QVariantAnimation::valueChanged, this, [panel](const QVariant& x) {
        if (panel)
            panel->move(x.toInt(), 0);
    });
    slide_->start(QAbstractAnimation::DeleteWhenStopped);
}

void TasksView::requestDelete(const QUuid& taskId) {
    const auto found = std::find_if(model_->tasks().begin(), model_->tasks().end(),
                                    [&](const TaskItem& task) { return task.id == taskId; });
    // The task may have gone, or may belong to another list, by the time the queued request runs.
    if (found == model_->tasks().end())
        return;
    // Copied because the lists can be reloaded while the question is open, which would leave the
    // iterator pointing at old data.
    const TaskItem task = *found;
    if (TaskCards::confirm(this, tr("Delete Task?"),
                           tr("Are you sure you want to delete this task? This action cannot be undone."),
                           tr("DELETE")))
        model_->deleteTask(task);
}

void TasksView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs each time the screen is shown, with the default tags put in place before categories are
    // turned into tags.
    environment_.tags.ensureDefaultTags();
    environment_.tags.migrateCategoriesToTags();
}

void TasksView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dimming_->setGeometry(rect());
    // Without animation, so the panel keeps to the right edge while the window is being dragged
    // larger or smaller.
    placeEditor(false);
}
