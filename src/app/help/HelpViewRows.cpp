// The Hub's rows of notes and tasks, made in batches, and the search that shows a part of them.
#include "app/help/HelpView.h"

#include "app/help/ReferenceRow.h"
#include "ui/AppSection.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A widget made after its parent was shown is hidden only until the layout shows it: hiding it must be
// explicit, or it appears anyway.
void showIf(QWidget* widget, bool visible) {
    if (!widget)
        return;
    const bool hiddenForGood = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (visible ? widget->isHidden() : !hiddenForGood)
        widget->setVisible(visible);
}

// Showing a child of a shown widget lays out every shown widget above it there and then, once per row.
// Rows that come and go by the hundred change while their box is off screen, so the column is laid out
// once when it returns.
class OffScreen {
public:
    explicit OffScreen(QWidget* box) : box_(box && box->isVisible() ? box : nullptr) {
        if (box_)
            box_->hide();
    }
    ~OffScreen() {
        if (!box_)
            return;
        box_->show();
        // The rows it gained or lost while hidden change its height: the layouts above must ask again, or
        // the section keeps its earlier height and presses the rows flat.
        box_->updateGeometry();
    }
    OffScreen(const OffScreen&) = delete;
    OffScreen& operator=(const OffScreen&) = delete;

private:
    QWidget* box_;
};

// A box returning to a shown section is laid out at the section's earlier height, its rows pressed flat or
// stretched, and again once the scroll area has sized the content for them: twice for every row shown.
// With the whole content off screen instead, the scroll area sizes it before it returns, and every section
// lays out its rows once, at their final height. Not while a control in it has the focus, which hiding
// would move.
class ContentOffScreen {
public:
    explicit ContentOffScreen(QScrollArea* area) {
        QWidget* content = area->widget();
        const QWidget* focus = content->window()->focusWidget();
        if (!content->isVisible() || (focus && content->isAncestorOf(focus)))
            return;
        area_ = area;
        content->hide();
    }
    // Inside a hidden content no layout tells the ones above it that its widget changed height: every one
    // from widget up is told here, before the scroll area asks the content for its height.
    void resized(QWidget* widget) const {
        if (!area_)
            return;
        for (QWidget* inside = widget; inside && inside != area_->widget(); inside = inside->parentWidget())
            inside->updateGeometry();
    }
    ~ContentOffScreen() {
        if (!area_)
            return;
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(area_, &request);
        area_->widget()->show();
    }
    bool active() const { return area_ != nullptr; }

    ContentOffScreen(const ContentOffScreen&) = delete;
    ContentOffScreen& operator=(const ContentOffScreen&) = delete;

private:
    QScrollArea* area_ = nullptr;
};

} // namespace

void HelpView::addNoteRows(qsizetype count) {
    auto* box = static_cast<QVBoxLayout*>(noteRowsBox_->layout());
    const qsizetype made = std::min(count, pendingNotes_.size());
    const OffScreen batch(noteRowsBox_);
    for (qsizetype i = 0; i < made; ++i) {
        const NoteItem& note = pendingNotes_[i];
        auto* row = new ReferenceRow(HelpDirectory::noteRow(note), noteRowsBox_);
        noteRows_.append({note.id, row});
        box->addWidget(row);
        row->setVisible(shownNoteIds_.contains(note.id));
    }
    pendingNotes_.remove(0, made);
}

void HelpView::addTaskRows(qsizetype count) {
    if (!taskRowsBox_)
        return;
    auto* box = static_cast<QVBoxLayout*>(taskRowsBox_->layout());
    const qsizetype made = std::min(count, pendingTasks_.size());
    const OffScreen batch(taskRowsBox_);
    for (qsizetype i = 0; i < made; ++i) {
        const TaskItem& task = pendingTasks_[i];
        auto* row = new ReferenceRow(HelpDirectory::taskRow(task, int(taskRows_.size())), taskRowsBox_);
        ReferenceRow::setLineLimit(row, 1);
        taskRows_.append({task.id, row});
        box->addWidget(row);
        const auto shown = shownTaskIndex_.constFind(task.id);
        if (shown != shownTaskIndex_.cend())
            row->setShortcut(*HelpDirectory::taskRow(task, *shown).shortcut);
        row->setVisible(shown != shownTaskIndex_.cend());
    }
    pendingTasks_.remove(0, made);
}

void HelpView::addRowsLater(int generation) {
    // The rows below the first screen come in batches, notes first, so the Hub opens at once with long
    // lists.
    if (generation != rowGeneration_ || allRowsMade())
        return;
    if (!pendingNotes_.isEmpty())
        addNoteRows(noteRowBatch);
    else
        addTaskRows(taskRowBatch);
    if (!allRowsMade())
        QTimer::singleShot(0, this, [this, generation] { addRowsLater(generation); });
}

void HelpView::applySearch() {
    shown_ = HelpDirectory::visibility(search_->text(), model_.customNotes(), model_.currentTaskList(),
                                       model_.toolsLoaded());
    // While it is off screen the boxes below are not shown, and their own batches leave them be; it is
    // drawn anew as it returns.
    const ContentOffScreen whole(scroll_);
    // On screen, it is drawn once every row has changed.
    const bool batching = !whole.active() && content_->updatesEnabled();
    if (batching)
        content_->setUpdatesEnabled(false);
    showIf(community_, shown_.community && hasCommunityLinks_);
    showIf(directoryHeading_, shown_.community);
    showIf(howTo_, shown_.howTo);

    shownNoteIds_.clear();
    for (const NoteItem& note : shown_.notes)
        shownNoteIds_.insert(note.id);
    {
        const OffScreen batch(noteRowsBox_);
        for (const auto& [id, row] : noteRows_)
            showIf(row, shownNoteIds_.contains(id));
    }
    showIf(notesSection_, !shown_.notes.isEmpty());

    shownTaskIndex_.clear();
    for (qsizetype i = 0; i < shown_.tasks.size(); ++i)
        shownTaskIndex_.insert(shown_.tasks[i].id, int(i));
    const QHash<QUuid, int>& taskIndex = shownTaskIndex_;
    {
        const OffScreen batch(taskRowsBox_);
        for (qsizetype i = 0; i < taskRows_.size(); ++i) {
            const auto& [id, row] = taskRows_[i];
            const auto found = taskIndex.constFind(id);
            if (found != taskIndex.cend())
                row->setShortcut(*HelpDirectory::taskRow(shown_.tasks[*found], *found).shortcut);
            showIf(row, found != taskIndex.cend());
        }
    }
    showIf(noTasksFound_, shown_.tasks.isEmpty() && shown_.taskWordSearched);
    showIf(tasksWithList_, shown_.taskSection == HelpDirectory::Visibility::TaskSection::withList);
    showIf(tasksWithoutList_, shown_.taskSection == HelpDirectory::Visibility::TaskSection::withoutList);
    showIf(toolsSection_, shown_.tools);
    // The walk up from the task box also passes the "No tasks found" state beside it.
    whole.resized(noteRowsBox_);
    whole.resized(taskRowsBox_);
    if (batching)
        content_->setUpdatesEnabled(true);
}

namespace {

QList<ReferenceRow*> shownRows(const QWidget* section, const QList<std::pair<QUuid, ReferenceRow*>>& rows) {
    QList<ReferenceRow*> shown;
    if (section->isHidden())
        return shown;
    for (const auto& [id, row] : rows) {
        if (!row->isHidden())
            shown.append(row);
    }
    return shown;
}

} // namespace

QList<ReferenceRow*> HelpView::visibleNoteRows() const {
    return shownRows(notesSection_, noteRows_);
}

QList<ReferenceRow*> HelpView::visibleTaskRows() const {
    return shownRows(tasksWithList_, taskRows_);
}

AppSection* HelpView::taskSection() const {
    if (!tasksWithList_->isHidden())
        return tasksWithList_;
    if (!tasksWithoutList_->isHidden())
        return tasksWithoutList_;
    return nullptr;
}
