/*
 * Builds the dialogs that pick, rename and create a task list and edit its specification, each
 * filling the body and button row of a TaskCard in its constructor. Creating goes through the
 * model, while renaming and specification changes go through a callback that answers whether they
 * were stored. When such a write is refused, the dialog shows an error line and stays open with
 * what was typed; otherwise it accepts. An AI generation answers later, and until then the dialog
 * locks its controls and refuses to close.
 */
#include "tasks/views/TaskListDialogs.h"

#include "core/WhenReady.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "tags/views/TagSheet.h"
#include "tasks/TasksManager.h"
#include "tasks/TasksViewModel.h"
#include "ui/AILoadingSpinner.h"
#include "ui/AppTextEditor.h"
#include "ui/AppTextField.h"
#include "ui/FormText.h"
#include "ui/SchemeFollow.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The accessible name is set once from the text, so code that changes the text later has to set
// the name again, as NewTaskListView::refresh does.
StyledButton* button(const QString& text, StyledButton::Kind kind, QWidget* parent) {
    auto* made = new StyledButton(text, kind, parent);
    made->setAccessibleName(text);
    return made;
}

// Plain text keeps markup characters in a message from being read as formatting. The line takes no
// room until showError gives it a message.
QLabel* errorLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    Theme::followTextColor(label, NamedColor::AppDangerText);
    label->hide();
    return label;
}

// No message both clears and hides the line, so an old error cannot come back with the next one.
void showError(QLabel* line, const std::optional<QString>& message) {
    line->setText(message.value_or(QString()));
    line->setVisible(message.has_value());
}

} // namespace

TaskListSelectorDialog::TaskListSelectorDialog(TasksViewModel& model, QWidget* parent)
    : TaskCard("folder.fill", tr("Select Task List"), QSize(400, 480), parent), model_(model) {
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search task lists"));
    search_->setAccessibleName(tr("Search task lists"));
    search_->setClearButtonEnabled(true);
    body()->addWidget(search_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);
    auto* create = button(tr("Create New Task List"), StyledButton::Kind::primary, this);
    buttons()->addStretch(1);
    buttons()->addWidget(create);
    connect(search_, &QLineEdit::textChanged, this, &TaskListSelectorDialog::rebuild);
    // This dialog is accepted before the model is asked for the next one, so the two do not stand
    // on top of each other.
    connect(create, &StyledButton::clicked, this, [this] {
        accept();
        model_.setShown(TasksViewModel::Dialog::newList, true);
    });
    // Has to come after search_ and rows_ are made, since it reads the one and fills the other.
    rebuild();
}

// Matches any part of the name regardless of case and keeps the order: "work" finds "Homework".
// Spaces in the search text count, so " work" does not.
QList<TaskList> TaskListSelectorDialog::filtered(const QList<TaskList>& lists, const QString& searchText) {
    if (searchText.isEmpty())
        return lists;
    QList<TaskList> kept;
    for (const TaskList& list : lists) {
        if (list.name.contains(searchText, Qt::CaseInsensitive))
            kept.append(list);
    }
    return kept;
}

void TaskListSelectorDialog::rebuild() {
    // takeAt gives null once the layout is empty, which ends the loop. The stretch at the end is
    // an item without a widget; it is removed here too, so stretches do not pile up with each
    // typed letter. Deleting the rows at once works because the search field triggers this, not a
    // row that is still handling its click.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ColorScheme scheme = Theme::schemeOf(this);
    // A null id when no list is active: no list has one.
    const QUuid active = model_.activeTaskList() ? model_.activeTaskList()->id : QUuid();
    for (const TaskList& list : filtered(model_.taskLists(), search_->text())) {
        const bool isActive = !active.isNull() && active == list.id;
        auto* row = new QPushButton(FormText::literal(list.name), rows_->parentWidget());
        row->setAccessibleName(list.name);
        row->setFlat(true);
        // Return in the search field picks nothing: no row is the dialog's default button.
        row->setAutoDefault(false);
        row->setCursor(Qt::PointingHandCursor);
        row->setIcon(QIcon(TagSheetParts::symbol(isActive ? "checkmark" : "folder", 14,
                                                 Theme::color(NamedColor::AppAccentText, scheme))));
        row->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 10px; border-radius: 6px; "
                           "background: %1; color: %2; }")
                .arg(Theme::rowHighlightColor(isActive, scheme).name(QColor::HexArgb),
                     Theme::color(NamedColor::AppTextPrimary, scheme).name(QColor::HexArgb)));
        // The id is copied because the list belongs to the filtered result, which is gone when the
        // loop ends, long before a click.
        connect(row, &QPushButton::clicked, this, [this, id = list.id] {
            model_.selectList(id);
            accept();
        });
        rows_->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay together at the top.
    rows_->addStretch(1);
}

// The count is read once, here, and decides between two forms: with one list there is the message
// and no Delete button, with two or more the button and no message.
EditTaskListView::EditTaskListView(const TaskList& list, int totalTaskLists,
                                   std::function<bool(const QString&)> onSave, std::function<void()> onDelete,
                                   QWidget* parent)
    : TaskCard("square.and.pencil", tr("Edit Task List"), QSize(400, 280), parent) {
    auto* label = new QLabel(tr("Name"), this);
    name_ = new AppTextField(QString(), tr("Task list name"), this);
    name_->setText(list.name);
    name_->lineEdit()->setAccessibleName(tr("Task list name"));
    body()->addWidget(label);
    body()->addWidget(name_);
    if (totalTaskLists <= 1) {
        auto* message = new QLabel(tr(lastListMessage), this);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        message->setFont(Theme::systemFont(12));
        Theme::followTextColor(message, NamedColor::AppTextSecondary);
        body()->addWidget(message);
    }
    error_ = errorLine(this);
    body()->addWidget(error_);
    body()->addStretch(1);
    auto* cancel = button(tr("Cancel"), StyledButton::Kind::secondary, this);
    buttons()->addWidget(cancel);
    if (totalTaskLists >= 2) {
        auto* remove = button(tr("Delete"), StyledButton::Kind::dangerOutline, this);
        buttons()->addWidget(remove);
        connect(remove, &StyledButton::clicked, this, [this, onDelete] {
            // A declined question leaves the dialog open with the edited name untouched. After a
            // yes the dialog is accepted first and onDelete runs second, so the list is not
            // removed while its editor is still up.
            if (!TaskCards::confirm(
                    this, tr("Delete Task List?"),
                    tr("Are you sure you want to delete this task list? This action cannot be "
                       "undone."),
                    tr("Delete")))
                return;
            accept();
            if (onDelete)
                onDelete();
        });
    }
    buttons()->addStretch(1);
    auto* save = button(tr("Save"), StyledButton::Kind::primary, this);
    buttons()->addWidget(save);
    // Captures the button pointer by value, as the lambda is called long after the constructor's
    // local variable is gone.
    const auto refresh = [this, save] {
        save->setDisabledLook(name_->text().isEmpty());
        save->setEnabled(!name_->text().isEmpty());
    };
    // Any change, also one made by assistive technology, which the field's own signal leaves out.
    connect(name_->lineEdit(), &QLineEdit::textChanged, this, refresh);
    // The name was filled in before the signal was connected, so the first state has to be worked
    // out by hand.
    refresh();
    connect(cancel, &StyledButton::clicked, this, &QDialog::reject);
    connect(save, &StyledButton::clicked, this, [this, onSave] {
        // Without a callback the dialog simply accepts. A false answer keeps it open with the
        // typed name, ready for another try.
        if (onSave && !onSave(name_->text())) {
            showError(error_, tr("The task list could not be renamed."));
            return;
        }
        accept();
    });
}

// Whether the key is verified is read once, so the prompt editor's placeholder, its disabled state
// and the click target all agree for as long as the dialog is open.
NewTaskListView::NewTaskListView(TasksViewModel& model, const TasksEnvironment& environment, QWidget* parent)
    : TaskCard("folder.badge.plus", tr("New Task List"), QSize(500, 440), parent), model_(model) {
    const bool verified = environment.openAIVerified();
    auto* label = new QLabel(tr("Name"), this);
    name_ = new AppTextField(QString(), tr("Task list name"), this);
    name_->lineEdit()->setAccessibleName(tr("Task list name"));
    auto* promptLabel = new QLabel(tr("AI Generation Prompt (optional)"), this);
    prompt_ =
        new AppTextEditor(QString(),
                          verified ? tr("e.g., 'Build a website' or 'Plan a marketing campaign'")
                                   : tr("Add your OpenAI key in Settings > Providers to use this feature"),
                          80, Fonts::shared().bodyFontSize, {}, this);
    prompt_->editor()->setAccessibleName(tr("AI Generation Prompt (optional)"));
    prompt_->setDisabled(!verified);
    auto* help = new QLabel(
        tr("Explain what you want AI to do to generate an actionable task list automatically."), this);
    help->setWordWrap(true);
    help->setFont(Theme::systemFont(12));
    Theme::followTextColor(help, NamedColor::AppTextSecondary);
    body()->addWidget(label);
    body()->addWidget(name_);
    body()->addWidget(promptLabel);
    // The disabled editor takes no clicks; without a verified key a click opens the provider settings.
    body()->addWidget(verified ? static_cast<QWidget*>(prompt_)
                               : TaskCards::clickThrough(prompt_, environment.openProviderSettings, this),
                      1);
    body()->addWidget(help);
    error_ = errorLine(this);
    body()->addWidget(error_);
    cancel_ = button(tr("Cancel"), StyledButton::Kind::secondary, this);
    notice_ = new QLabel(tr("Generating tasks, please wait..."), this);
    notice_->hide();
    spinner_ = new AILoadingSpinner(12, 1.5, this);
    spinner_->hide();
    create_ = button(tr("Create List"), StyledButton::Kind::primary, this);
    buttons()->addWidget(cancel_);
    buttons()->addStretch(1);
    buttons()->addWidget(notice_);
    buttons()->addWidget(spinner_);
    buttons()->addWidget(create_);
    // Any change, also one made by assistive technology, which the field's own signal leaves out.
    connect(name_->lineEdit(), &QLineEdit::textChanged, this, &NewTaskListView::refresh);
    connect(cancel_, &StyledButton::clicked, this, [this] {
        if (!isGenerating_)
            reject();
    });
    connect(create_, &StyledButton::clicked, this, &NewTaskListView::create);
    refresh();
}

QString NewTaskListView::shownError() const {
    // Asks whether the line would be visible inside this dialog, which also gives the right answer
    // while the dialog itself is not on screen; isVisible would then be false.
    return error_->isVisibleTo(this) ? error_->text() : QString();
}

void NewTaskListView::reject() {
    // Escape and the window's close do nothing while a generation runs: its answer, or its error, is
    // still to be shown here.
    if (!isGenerating_)
        TaskCard::reject();
}

// Derives the controls from the name and isGenerating_, so every change of that flag must be
// followed by a call here. The prompt editor is left out, because its state also depends on the
// key; create() switches it.
void NewTaskListView::refresh() {
    const bool blocked = name_->text().isEmpty() || isGenerating_;
    create_->setDisabledLook(blocked);
    create_->setEnabled(!blocked);
    create_->setText(isGenerating_ ? tr("Generating") : tr("Create List"));
    // The name given by button() would otherwise go on saying "Create List" during a generation.
    create_->setAccessibleName(create_->text());
    cancel_->setEnabled(!isGenerating_);
    setCloseEnabled(!isGenerating_);
    name_->setDisabled(isGenerating_);
    notice_->setVisible(isGenerating_);
    spinner_->setVisible(isGenerating_);
}

void NewTaskListView::create() {
    if (name_->text().isEmpty() || isGenerating_)
        return;
    // Clears the error of an earlier attempt, so it does not stand beside the progress notice.
    showError(error_, std::nullopt);
    const QString name = name_->text();
    const QString prompt = prompt_->text();
    // Without a prompt the model answers at once, so this path never sets isGenerating_ and
    // nothing is locked. An editor disabled for want of a key stays empty and leads here too.
    if (prompt.isEmpty()) {
        if (!model_.createList(name)) {
            showError(error_, tr("The task list could not be created."));
            return;
        }
        accept();
        return;
    }
    // Set before the request goes out: refresh() reads the flag to lock the dialog, and setting it
    // after an answer that came at once would leave the dialog locked for good.
    isGenerating_ = true;
    prompt_->setDisabled(true);
    refresh();
    whenReady(this, model_.addTaskListWithAI(name, prompt),
              [this](const std::expected<void, QString>& result) {
                  // The flag stays set on success, which keeps the controls locked while the
                  // dialog goes. accept() is not held back by it, as only reject() checks the
                  // flag.
                  if (result) {
                      accept();
                      return;
                  }
                  // The flag must drop before refresh(), or the buttons would stay locked. Name
                  // and prompt are still in their fields for another try.
                  isGenerating_ = false;
                  prompt_->setDisabled(false);
                  showError(error_, result.error());
                  refresh();
              });
}

// texts_ holds the working copy of both tabs, 0 for the specification and 1 for the original
// prompt, while the one editor shows the tab in tab_. The pasteboard and the clock are captured by
// reference for later clicks, so both must outlive the dialog.
AISpecificationsDialog::AISpecificationsDialog(const std::optional<TaskList>& list, Pasteboard& pasteboard,
                                               std::function<bool(const TaskList&)> onSave, Clock& clock,
                                               QWidget* parent)
    : TaskCard("sparkles", tr("Project Specification"), QSize(700, 560), parent), list_(list) {
    // An absent text and a missing list both start as an empty string, so the rest of the dialog
    // needs no special case for them.
    texts_[0] = list ? list->specification.value_or(QString()) : QString();
    texts_[1] = list ? list->originalPrompt.value_or(QString()) : QString();
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(0);
    const QString names[2] = {tr("Project Plan"), tr("Original Prompt")};
    for (int tab = 0; tab < 2; ++tab) {
        tabs_[tab] = button(names[tab], StyledButton::Kind::secondary, this);
        tabRow->addWidget(tabs_[tab], 1);
        // tab is captured by value, so each button keeps its own number after the loop has moved
        // on.
        connect(tabs_[tab], &StyledButton::clicked, this, [this, tab] { showTab(tab); });
    }
    body()->addLayout(tabRow);
    editor_ = new QPlainTextEdit(this);
    editor_->setAccessibleName(tr("Specification text"));
    editor_->setMinimumHeight(300);
    editor_->setFont(Theme::systemFont(13));
    body()->addWidget(editor_, 1);
    error_ = errorLine(this);
    body()->addWidget(error_);
    auto* cancel = button(tr("Cancel"), StyledButton::Kind::secondary, this);
    auto* copy = button(tr("Copy"), StyledButton::Kind::secondary, this);
    save_ = button(tr("Save Changes"), StyledButton::Kind::primary, this);
    buttons()->addWidget(cancel);
    buttons()->addWidget(copy);
    buttons()->addStretch(1);
    buttons()->addWidget(save_);
    connect(cancel, &StyledButton::clicked, this, &QDialog::reject);
    connect(copy, &StyledButton::clicked, this, [this, &pasteboard] {
        pasteboard.clear();
        // Copies the tab on show with its unsaved edits, since each change in the editor has
        // already been written to texts_.
        pasteboard.setText(texts_[tab_]);
    });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (editor_->toPlainText() == texts_[tab_])
            return; // the tab switch itself
        // Each edit is stored straight away, so switching tabs loses nothing and one save covers
        // both texts. Save then stays enabled, even when the old text is typed back.
        texts_[tab_] = editor_->toPlainText();
        hasChanges_ = true;
        save_->setDisabledLook(false);
        save_->setEnabled(true);
    });
    connect(save_, &StyledButton::clicked, this, [this, onSave, &clock] {
        // With no list there is nothing to write to, so the dialog closes without calling onSave.
        if (!list_) {
            accept();
            return;
        }
        // Starting from a full copy hands the fields not edited here back unchanged. list_ itself
        // is not touched, so after a refused save another try starts from the same list.
        TaskList saved = *list_;
        // An emptied text is stored as absent, so "Spec" follows what is left.
        saved.specification = texts_[0].isEmpty() ? std::nullopt : std::optional(texts_[0]);
        saved.originalPrompt = texts_[1].isEmpty() ? std::nullopt : std::optional(texts_[1]);
        saved.updatedAt = clock.now();
        if (onSave && !onSave(saved)) {
            showError(error_, tr("The changes could not be saved."));
            return;
        }
        accept();
    });
    // Save starts disabled, and showTab(0) does not turn it on: the text it loads equals
    // texts_[0], so the change handler returns early.
    save_->setDisabledLook(true);
    save_->setEnabled(false);
    showTab(0);
}

void AISpecificationsDialog::showTab(int tab) {
    // Must come before setPlainText, whose signal compares the editor with texts_[tab_]. Going
    // from tab 0 with "A" to tab 1 with "B", a late switch would find "B" different from "A",
    // overwrite the first text with it and count it as an edit.
    tab_ = tab;
    editor_->setPlainText(texts_[tab]);
    // Only the look changes: the tab not on show is dimmed but still enabled, so it can be
    // clicked.
    for (int index = 0; index < 2; ++index)
        tabs_[index]->setDisabledLook(index != tab);
}
