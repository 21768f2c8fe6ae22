/*
 * Edits one task in a panel and hands the result to its owner through callbacks; it does not store
 * the task itself. The widgets hold the texts, while status_, isBookmarked_ and selectedTag_ hold
 * the other choices until submit. Every change ends in refresh(), which derives labels, icons and
 * enabled states from that data and from the two busy flags. The primary button either saves or,
 * when a command is typed, sends the description to the language model, whose answer comes back
 * into the editor for a later save.
 */
#include "tasks/views/TaskEditorSlideInView.h"

#include "core/WhenReady.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "tags/TagsManager.h"
#include "tags/views/TagSheet.h"
#include "tasks/TasksAPI.h"
#include "tasks/views/TaskCards.h"
#include "ui/AppTextEditor.h"
#include "ui/AppTextField.h"
#include "ui/FormText.h"
#include "ui/SchemeFollow.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the widgets once and leaves all that depends on state to refresh(), which is why some
// buttons start with an empty label. The texts are set before the signals are connected, because
// refresh() touches nearly every widget and must not run while some are still missing.
TaskEditorSlideInView::TaskEditorSlideInView(const TaskItem& task, bool isNew, TasksEnvironment environment,
                                             Callbacks callbacks, QWidget* parent)
    : QWidget(parent), original_(task), isNew_(isNew), environment_(std::move(environment)),
      callbacks_(std::move(callbacks)), status_(task.status), isBookmarked_(task.isBookmarked) {
    // The editor works with a single tag: of several links the first is shown, and a task without
    // links shows as generalTag.
    const QList<Tag> linked = environment_.tags.tagsForTask(task.id);
    selectedTag_ = linked.isEmpty() ? QString::fromLatin1(generalTag) : linked.first().name;
    const ColorScheme scheme = Theme::schemeOf(parent);
    const QColor primary = Theme::color(NamedColor::AppTextPrimary, scheme);
    // The panel draws its own surface in paintEvent.
    setAutoFillBackground(false);

    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(20, 6, 20, 12);
    panel->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        TagSheetParts::symbol("square.and.pencil", 22, Theme::color(NamedColor::AppAccentText, scheme)));
    auto* heading = new QLabel(isNew ? tr("New Task") : tr("Edit Task"), this);
    heading->setFont(Theme::systemFont(22, QFont::Bold));
    TagSheetParts::setTextColor(heading, primary);
    tagButton_ = new QToolButton(this);
    tagButton_->setPopupMode(QToolButton::InstantPopup);
    tagButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tagButton_->setMaximumWidth(140);
    // Empty for now; rebuildTagMenu fills it at each refresh.
    tagButton_->setMenu(new QMenu(tagButton_));
    // The status, shown by its name; each click moves it on: to do, in progress, done, and back.
    statusButton_ = TagSheetParts::symbolButton("circle", 17, primary, QString(), this);
    statusButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Changes only the editor's copy of the status. The store learns of it through the task passed
    // to onSave.
    connect(statusButton_, &QToolButton::clicked, this, [this] {
        status_ = nextStatus(status_);
        refresh();
    });
    copy_ = TagSheetParts::symbolButton("doc.on.doc", 17, primary, tr("Copy task description"), this);
    bookmark_ = TagSheetParts::symbolButton("bookmark", 17, primary, tr("Bookmark"), this);
    delete_ = TagSheetParts::symbolButton("trash", 17, primary, tr("Delete task"), this);
    header->addWidget(icon);
    header->addWidget(heading);
    header->addStretch(1);
    header->addWidget(statusButton_);
    header->addWidget(tagButton_);
    header->addWidget(copy_);
    header->addWidget(bookmark_);
    header->addWidget(delete_);
    panel->addLayout(header);

    auto* titleLabel = new QLabel(tr("Title"), this);
    titleLabel->setFont(Theme::systemFont(13));
    title_ = new AppTextField(QString(), tr("Task title"), this);
    title_->setText(task.title);
    title_->lineEdit()->setAccessibleName(tr("Task title"));
    panel->addWidget(titleLabel);
    panel->addWidget(title_);

    auto* descriptionLabel = new QLabel(tr("Description"), this);
    descriptionLabel->setFont(Theme::systemFont(13));
    description_ = new AppTextEditor(QString(), tr("Enter your task description here..."), 280, 13, {}, this);
    description_->setText(task.description);
    description_->editor()->setAccessibleName(tr("Description"));
    description_->setFixedHeight(280);
    panel->addWidget(descriptionLabel);
    panel->addWidget(description_);
    panel->addStretch(1);

    error_ = new QLabel(this);
    error_->setWordWrap(true);
    Theme::followTextColor(error_, NamedColor::AppDangerText);
    // Shown by refresh() once aiError_ has a value, which may come from a failed save as well as
    // from the language model.
    error_->hide();
    panel->addWidget(error_);

    auto* footer = new QHBoxLayout;
    cancel_ = new StyledButton(tr("Cancel"), StyledButton::Kind::secondary, this);
    cancel_->setAccessibleName(tr("Cancel"));
    // The panel is a plain QWidget, which has no Escape handling of its own as a QDialog has, so
    // the button carries the key.
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    auto* commandRowWidget = new QWidget(this);
    auto* commandRow = new QHBoxLayout(commandRowWidget);
    commandRow->setContentsMargins(0, 0, 0, 0);
    auto* sparkles = new QLabel(commandRowWidget);
    sparkles->setPixmap(
        TagSheetParts::symbol("sparkles", 18, Theme::color(NamedColor::AppAccentText, scheme)));
    command_ = new QLineEdit(commandRowWidget);
    command_->setAccessibleName(tr("AI Command"));
    commandRow->addWidget(sparkles);
    commandRow->addWidget(command_, 1);
    // Without a verified key the whole area is one click to the provider settings.
    QWidget* commandArea =
        environment_.openAIVerified()
            ? commandRowWidget
            : TaskCards::clickThrough(commandRowWidget, environment_.openProviderSettings, this);
    primary_ = new StyledButton(QString(), StyledButton::Kind::primary, this);
    footer->addWidget(cancel_);
    footer->addWidget(commandArea, 1);
    footer->addWidget(primary_);
    panel->addLayout(footer);

    // Any change, also one made by assistive technology, which the field's own signal leaves out.
    connect(title_->lineEdit(), &QLineEdit::textChanged, this, &TaskEditorSlideInView::refresh);
    // All three texts steer the primary button: the title must not be blank, a command needs a
    // description, and a command changes the label.
    connect(description_, &AppTextEditor::textChanged, this, &TaskEditorSlideInView::refresh);
    connect(command_, &QLineEdit::textChanged, this, &TaskEditorSlideInView::refresh);
    connect(cancel_, &StyledButton::clicked, this, &TaskEditorSlideInView::cancel);
    connect(primary_, &StyledButton::clicked, this, &TaskEditorSlideInView::submit);
    connect(copy_, &QToolButton::clicked, this, [this] {
        const QString text = description_->text();
        if (text.isEmpty() || isProcessingAI_)
            return;
        environment_.pasteboard.clear();
        environment_.pasteboard.setText(text);
        copy_->setIcon(QIcon(TagSheetParts::symbol("checkmark.circle.fill", 17,
                                                   Theme::color(NamedColor::AppTextPrimary, this))));
        // A further copy while the check mark is showing does not restart the timer, so the mark
        // goes when the first copy's time is up.
        if (!copiedReset_->isActive())
            copiedReset_->start(copiedMs);
    });
    // Made after the click handler that uses it, which is fine because no click is delivered
    // before the constructor returns.
    copiedReset_ = environment_.clock.makeTimer([this] {
        copy_->setIcon(
            QIcon(TagSheetParts::symbol("doc.on.doc", 17, Theme::color(NamedColor::AppTextPrimary, this))));
    });
    connect(bookmark_, &QToolButton::clicked, this, [this] {
        if (isProcessingAI_)
            return;
        isBookmarked_ = !isBookmarked_;
        refresh();
    });
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (!isProcessingAI_)
            confirmDelete();
    });
    // Tags can change while the editor is open, for instance in the tag manager its menu opens, so
    // the menu and the button follow.
    connect(&environment_.tags, &TagsManager::tagsChanged, this, &TaskEditorSlideInView::refresh);
    refresh();
}

TaskEditorSlideInView::~TaskEditorSlideInView() = default;

// Only remembers the name. The link in the store is made by assignTag during a save.
void TaskEditorSlideInView::setSelectedTag(const QString& name) {
    selectedTag_ = name;
    refresh();
}

// Done leaves the switch and falls to the last return, so three clicks from to do lead back to to
// do. Without a default case the compiler can warn when a new status is not handled here.
TaskStatus TaskEditorSlideInView::nextStatus(TaskStatus status) {
    switch (status) {
    case TaskStatus::todo:
        return TaskStatus::inProgress;
    case TaskStatus::inProgress:
        return TaskStatus::done;
    case TaskStatus::done:
        break;
    }
    return TaskStatus::todo;
}

// Builds the task from the widgets, keeping only the id and the list of the original. The creation
// time and sortOrder are fillers, which TasksViewModel::saveEditedTask replaces with the stored
// values for a task it finds. Saving asks for trimmed texts, so " Buy milk " becomes "Buy milk";
// cancelling passes them as typed.
TaskItem TaskEditorSlideInView::editedTask(bool trimmed) const {
    const QDateTime now = environment_.clock.now();
    return TaskItem{.id = original_.id,
                    .title = trimmed ? title_->text().trimmed() : title_->text(),
                    .description = trimmed ? description_->text().trimmed() : description_->text(),
                    .status = status_,
                    .isBookmarked = isBookmarked_,
                    .createdAt = now,
                    .updatedAt = now,
                    .listId = original_.listId,
                    .sortOrder = 0,
                    .isHighlighted = false};
}

// Spaces alone do not count as a description.
bool TaskEditorSlideInView::aiReady() const {
    return environment_.openAIVerified() && !description_->text().trimmed().isEmpty();
}

// Tests the command untrimmed, exactly as primaryEnabled and submit do. The three must agree, or
// the button would promise one action and run the other; a single space already counts as a
// command.
QString TaskEditorSlideInView::primaryLabel() const {
    if (command_->text().isEmpty())
        return isNew_ ? tr("Create") : tr("Save");
    return isNew_ ? tr("Create with AI") : tr("Enhance");
}

// With the title "Report" and no command, the button works even without a description or a key.
// With the command "shorten" it also needs a verified key and a description that is not blank.
bool TaskEditorSlideInView::primaryEnabled() const {
    if (isSaving_ || isProcessingAI_ || title_->text().trimmed().isEmpty())
        return false;
    return command_->text().isEmpty() || aiReady();
}

// Can be called at any time and any number of times, since it only derives the display from the
// current state. It must not set the title, description or command text: their change signals lead
// back here and would start a loop.
void TaskEditorSlideInView::refresh() {
    const QColor primary = Theme::color(NamedColor::AppTextPrimary, this);
    primary_->setText(primaryLabel());
    primary_->setAccessibleName(primaryLabel());
    primary_->setDisabledLook(!primaryEnabled());
    primary_->setEnabled(primaryEnabled());
    cancel_->setEnabled(!isSaving_ && !isProcessingAI_);
    title_->setDisabled(isSaving_ || isProcessingAI_);
    // The answer replaces the description: nothing typed meanwhile may be lost under it.
    description_->editor()->setReadOnly(isProcessingAI_);
    bookmark_->setIcon(
        QIcon(TagSheetParts::symbol(isBookmarked_ ? "bookmark.fill" : "bookmark", 17, primary)));
    bookmark_->setAccessibleName(isBookmarked_ ? tr("Remove bookmark") : tr("Add bookmark"));
    const char* statusSymbol = status_ == TaskStatus::done         ? "checkmark.circle.fill"
                               : status_ == TaskStatus::inProgress ? "circle.lefthalf.filled"
                                                                   : "circle";
    statusButton_->setIcon(QIcon(TagSheetParts::symbol(statusSymbol, 17, primary)));
    statusButton_->setText(toRawValue(status_));
    statusButton_->setAccessibleName(toRawValue(status_));
    // These stay usable during a plain save and are locked only while an answer is awaited.
    // Copying has its own rule below, as it also needs some text.
    for (QToolButton* button : {statusButton_, tagButton_, bookmark_, delete_})
        button->setEnabled(!isProcessingAI_);
    copy_->setEnabled(!isProcessingAI_ && !description_->text().isEmpty());

    const bool verified = environment_.openAIVerified();
    const bool blank = description_->text().trimmed().isEmpty();
    // A missing key is named before a missing description, since without the key a description
    // would not enable the field either.
    command_->setPlaceholderText(!verified ? tr("Add your OpenAI key in Settings to run AI enhancements")
                                 : blank   ? tr("Add description first...")
                                           : tr("AI Command (e.g., 'Expand, make more concise or reword')"));
    command_->setEnabled(verified && !blank && !isProcessingAI_ && !isSaving_);
    error_->setVisible(aiError_.has_value());
    error_->setText(aiError_.value_or(QString()));
    rebuildTagMenu();
}

// Starts from an empty menu each time, so renamed or removed tags leave nothing behind; clear()
// deletes the actions the menu owns, and their connections go with them. If no tag has the
// selected name, the button shows a neutral label and symbol, while selectedTag_ stays as it is.
void TaskEditorSlideInView::rebuildTagMenu() {
    const ColorScheme scheme = Theme::schemeOf(this);
    const QColor primary = Theme::color(NamedColor::AppTextPrimary, scheme);
    const QList<Tag> tags = environment_.tags.tags();
    const auto shown =
        std::find_if(tags.begin(), tags.end(), [&](const Tag& tag) { return tag.name == selectedTag_; });
    tagButton_->setText(shown != tags.end() ? FormText::literal(shown->name) : tr("Tag"));
    tagButton_->setIcon(QIcon(TagSheetParts::symbol(shown != tags.end() ? shown->icon : "tag", 14, primary)));
    tagButton_->setAccessibleName(tagButton_->text());
    QMenu* menu = tagButton_->menu();
    menu->clear();
    for (const Tag& tag : tags) {
        // The owner supplies the count; without that callback each tag shows 0.
        const int count = callbacks_.tasksCount ? callbacks_.tasksCount(tag.name) : 0;
        QAction* action =
            menu->addAction(QIcon(TagSheetParts::symbol(tag.icon, 14, tag.symbolColor(scheme))),
                            QStringLiteral("%1 (%2)").arg(FormText::literal(tag.name)).arg(count));
        // The name is captured by value, because the list of tags is gone once this method
        // returns.
        connect(action, &QAction::triggered, this, [this, name = tag.name] { setSelectedTag(name); });
    }
    menu->addSeparator();
    QAction* manage = menu->addAction(QIcon(TagSheetParts::symbol("gear", 14, primary)), tr("Manage Tags"));
    connect(manage, &QAction::triggered, this, [this] {
        if (callbacks_.onShowTagManager)
            callbacks_.onShowTagManager();
    });
}

// Checks primaryEnabled() itself, so a call that does not come from the enabled button obeys the
// same rules. A typed command goes to the language model and returns without saving; the task is
// stored by a later submit with the command field empty.
void TaskEditorSlideInView::submit() {
    if (!primaryEnabled())
        return;
    if (!command_->text().isEmpty()) {
        processAICommand();
        return;
    }
    isSaving_ = true;
    // An error from an earlier attempt disappears as soon as a new one begins.
    aiError_.reset();
    refresh();
    const TaskItem task = editedTask(true);
    // The link first, so the reload that follows the save shows it.
    assignTag();
    // A missing onSave counts as a failed save. After a successful one isSaving_ stays set, so the
    // same panel cannot submit the task a second time.
    if (callbacks_.onSave && callbacks_.onSave(task))
        return;
    if (isNew_)
        environment_.tags.removeTagsFromTask(original_.id); // no link to a task that was never stored
    // Opens the fields again with their contents untouched, so the user can retry under the error
    // text.
    isSaving_ = false;
    aiError_ = tr(saveFailedMessage);
    refresh();
}

// The owner receives the current, untrimmed state and decides what becomes of it. Nothing is
// written here, and the chosen tag is not part of the task passed on.
void TaskEditorSlideInView::cancel() {
    if (callbacks_.onCancel)
        callbacks_.onCancel(editedTask(false));
}

// Replaces all links of the task with at most one. generalTag means no link, which matches the
// constructor, where a task without links shows as generalTag. If the selected name is no longer
// among the tags, the task also ends up without one.
void TaskEditorSlideInView::assignTag() {
    environment_.tags.removeTagsFromTask(original_.id);
    if (selectedTag_ == QLatin1String(generalTag))
        return;
    for (const Tag& tag : environment_.tags.tags()) {
        if (tag.name == selectedTag_) {
            environment_.tags.addTagToTask(original_.id, tag.id);
            return;
        }
    }
}

void TaskEditorSlideInView::processAICommand() {
    if (description_->text().trimmed().isEmpty()) {
        aiError_ = tr("Please add a description before using AI enhancement");
        refresh();
        return;
    }
    if (!environment_.generator)
        return;
    // isProcessingAI_ locks the description, the header buttons and the command field; together
    // with isSaving_ it also blocks cancel and another submit until the answer clears both.
    isSaving_ = true;
    isProcessingAI_ = true;
    aiError_.reset();
    refresh();
    // The exact text is kept for comparison when the answer arrives. It is sent untrimmed, as the
    // comparison is made with the raw editor text.
    const QString sent = description_->text();
    whenReady(this, environment_.generator->updateTask(sent, command_->text()),
              [this, sent](const std::expected<TasksAPI::UpdatedText, ProviderError>& result) {
                  isProcessingAI_ = false;
                  isSaving_ = false;
                  // Merged only into the text it was asked about.
                  if (result && description_->text() != sent) {
                      // The answer is dropped without an error, and the command stays in its
                      // field, ready to be sent again for the current text.
                      refresh();
                      return;
                  }
                  if (result) {
                      // Only the editor changes. Clearing the command turns the primary button
                      // back into Create or Save, so the user sees the new text before storing it.
                      description_->setText(result->text);
                      command_->clear();
                  } else {
                      qWarning().noquote() << "AI task enhancement failed:" << result.error().description();
                      // The description and the command stay as they were, so the same request can
                      // be repeated.
                      aiError_ = result.error().description();
                  }
                  refresh();
              });
}

// The dialog is asked first and the callback tested afterwards, so without onDelete a confirmation
// has no effect. The deletion itself is left to the owner.
void TaskEditorSlideInView::confirmDelete() {
    if (TaskCards::confirm(this, tr("Delete Task?"),
                           tr("Are you sure you want to delete this task? This action cannot be undone."),
                           tr("DELETE TASK")) &&
        callbacks_.onDelete)
        callbacks_.onDelete();
}

// Asks for the scheme at each paint instead of keeping the one the constructor used.
void TaskEditorSlideInView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::solidSurface, Theme::schemeOf(this), 0);
}
