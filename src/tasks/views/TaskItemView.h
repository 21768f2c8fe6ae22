#pragma once

#include "tags/Tag.h"
#include "tasks/TaskItem.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class QLabel;
class QToolButton;
class Pasteboard;

// One row of the task list: number and status circle, tag symbol, title and description, the spoken
// command that inserts the task, and copy, bookmark and delete. The row changes nothing itself: status,
// bookmark and edit go to the list through the callbacks, a delete request to the screen as
// "ShowTaskDeleteSheet".
class TaskItemView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onEdit;
        std::function<void(const TaskItem&)> onStatusChange;
        std::function<void()> onToggleBookmark;
    };
    static constexpr int copiedMs = 1000;

    TaskItemView(const TaskItem& task, std::optional<int> fullListIndex, const Tag& displayTag,
                 Callbacks callbacks, Pasteboard& pasteboard, Clock& clock, QWidget* parent = nullptr);
    ~TaskItemView() override;

    const TaskItem& task() const { return task_; }
    // The changed copy a click on the status circle hands over: done becomes to-do, anything else done.
    static TaskItem toggledCompletion(const TaskItem& task, const QDateTime& now);
    // What the copy button puts on the pasteboard.
    static QString copyText(const TaskItem& task);
    // The row's tag: the first linked one, else the stored "General", else the default "General".
    static Tag displayTag(const QList<Tag>& linked, const QList<Tag>& stored, const QDateTime& now);

    QToolButton* statusButton() const { return status_; }
    QToolButton* copyButton() const { return copy_; }
    QToolButton* bookmarkButton() const { return bookmark_; }
    QToolButton* deleteButton() const { return delete_; }

    // A fading mark for the task added last.
    void setHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void copyTask();
    void showCopied(bool copied);

    TaskItem task_;
    Callbacks callbacks_;
    Pasteboard& pasteboard_;
    QToolButton* status_;
    QToolButton* copy_;
    QToolButton* bookmark_;
    QToolButton* delete_;
    QWidget* textBlock_;
    std::unique_ptr<ClockTimer> copiedReset_;
    qreal highlight_ = 0;
};
