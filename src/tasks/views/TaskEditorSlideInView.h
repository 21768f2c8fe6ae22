#pragma once

#include "tasks/TaskItem.h"
#include "tasks/views/TasksEnvironment.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppTextEditor;
class AppTextField;
class ClockTimer;
class QLabel;
class QLineEdit;
class QToolButton;
class StyledButton;

// The slide-in panel that creates or edits one task. Every edit stays in the panel until the save, which
// writes the tag link and hands the trimmed task to onSave; the host answers whether it was stored, and the
// panel shows the failure and stays open when it was not, so a dictated text is never lost.
class TaskEditorSlideInView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<bool(const TaskItem&)> onSave; // true when stored
        std::function<void(const TaskItem&)> onCancel;
        std::function<void()> onDelete;
        std::function<void()> onShowTagManager;
        std::function<int(const QString&)> tasksCount;
    };
    static constexpr const char* generalTag = "General";
    static constexpr int copiedMs = 1500;
    static constexpr const char* saveFailedMessage = "The task could not be saved.";

    TaskEditorSlideInView(const TaskItem& task, bool isNew, TasksEnvironment environment, Callbacks callbacks,
                          QWidget* parent = nullptr);
    ~TaskEditorSlideInView() override;

    QString selectedTag() const { return selectedTag_; }
    void setSelectedTag(const QString& name);
    // The task as the save hands it over: title and description trimmed, sort order 0, times now.
    TaskItem editedTask(bool trimmed) const;
    // "Create", "Save", "Create with AI" or "Enhance".
    QString primaryLabel() const;
    // The primary button acts: a title is there, nothing runs, and a command only with the AI ready.
    bool primaryEnabled() const;
    bool aiReady() const;
    std::optional<QString> error() const { return aiError_; }

    AppTextField* titleField() const { return title_; }
    AppTextEditor* descriptionEditor() const { return description_; }
    QLineEdit* commandField() const { return command_; }
    StyledButton* primaryButton() const { return primary_; }
    QToolButton* tagMenuButton() const { return tagButton_; }
    QToolButton* statusButton() const { return statusButton_; }
    // The status a click on the status control moves to.
    static TaskStatus nextStatus(TaskStatus status);

    // The primary button's action: the enhancement with a command, else the save.
    void submit();
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildTagMenu();
    void processAICommand();
    void assignTag();
    void confirmDelete();

    TaskItem original_;
    bool isNew_;
    TasksEnvironment environment_;
    Callbacks callbacks_;
    QString selectedTag_;
    TaskStatus status_;
    bool isBookmarked_;
    bool isSaving_ = false;
    bool isProcessingAI_ = false;
    std::optional<QString> aiError_;

    AppTextField* title_;
    AppTextEditor* description_;
    QLineEdit* command_;
    QLabel* error_;
    QToolButton* statusButton_;
    QToolButton* tagButton_;
    QToolButton* copy_;
    QToolButton* bookmark_;
    QToolButton* delete_;
    StyledButton* cancel_;
    StyledButton* primary_;
    std::unique_ptr<ClockTimer> copiedReset_;
};
