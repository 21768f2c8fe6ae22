/*
 * Builds the note editor panel and keeps one unsaved copy of a note in plain members, the edited…
 * fields. Signals from the input widgets write into those members, and refreshState derives the
 * look and enabled state of the controls from them, so a change that affects the controls ends
 * with a call to it. The primary button leads to primaryAction, which either hands a trimmed note
 * to onSave or, when a command is typed, lets runCommand replace the text with the model's reply.
 * The flags isSaving_ and isProcessingAI_ lock controls in the meantime. The widgets must all
 * exist before the first refreshState.
 */
#include "notes/views/NoteEditorSlideInView.h"

#include "core/WhenReady.h"
#include "notes/views/NoteCardViews.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "tags/TagsManager.h"
#include "ui/AILoadingSpinner.h"
#include "ui/AppTextEditor.h"
#include "ui/AppTextField.h"
#include "ui/FormText.h"
#include "ui/SchemeFollow.h"
#include "ui/StyledButton.h"
#include "ui/ThemedBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The colour is attached through Theme::followTextColor instead of being set once, unlike the icon
// colours, which refreshState looks up again.
QLabel* formLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::systemFont(13));
    Theme::followTextColor(label, NamedColor::AppTextPrimary);
    return label;
}

} // namespace

// Copies the editable fields out of the note, so the caller's object is not touched by typing. The
// environment is kept by reference and must outlive the editor. Header, form and action bar are
// built before the outside signals are connected and before refreshState runs, because that method
// dereferences widgets from all three.
NoteEditorSlideInView::NoteEditorSlideInView(const NoteItem& note, bool isNew, NotesEnvironment& environment,
                                             Callbacks callbacks, QWidget* parent)
    : QWidget(parent), environment_(environment), callbacks_(std::move(callbacks)), isNew_(isNew),
      editedId_(note.id), editedListId_(note.listId), editedVoiceKey_(note.voiceKey),
      editedDescription_(note.description), editedNoteText_(note.noteText), editedCategory_(note.category),
      isBookmarked_(note.isBookmarked) {
    setFixedWidth(width);
    setAttribute(Qt::WA_StyledBackground, false);
    // The timer is owned by the editor, so the captured this is used by a timer that goes away
    // with it.
    copyReset_ = environment_.clock.makeTimer([this] {
        showCopiedIndicator_ = false;
        refreshState();
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(makeForm(), 1);
    column->addWidget(makeActionBar());
    // The tag button shows the symbol of the current category, which can change when the tag list
    // does.
    connect(&environment_.tags, &TagsManager::tagsChanged, this, &NoteEditorSlideInView::refreshState);
    // The signal reports every changed key; just the verification flag alters what the action bar
    // offers.
    connect(&environment_.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(verifiedKey))
            refreshState();
    });
    refreshState();
}

// Defined here because the unique_ptr member needs the complete ClockTimer type to delete it, and
// the header merely declares that class.
NoteEditorSlideInView::~NoteEditorSlideInView() = default;

QWidget* NoteEditorSlideInView::makeHeader() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    auto* symbol = new QLabel(box);
    Theme::followSymbol(symbol, "square.and.pencil", QSize(22, 22), NamedColor::AppAccentText);
    title_ = new QLabel(isNew_ ? tr("Create Note") : tr("Edit Note"), box);
    title_->setFont(Theme::systemFont(22, QFont::Bold));
    Theme::followTextColor(title_, NamedColor::AppTextPrimary);
    row->addWidget(symbol);
    row->addWidget(title_);
    row->addStretch(1);

    tagMenu_ = new QToolButton(box);
    tagMenu_->setPopupMode(QToolButton::InstantPopup);
    tagMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tagMenu_->setMaximumWidth(140);
    tagMenu_->setMenu(new QMenu(tagMenu_));
    // Filling the menu each time it opens keeps the tag list and the note counts current without
    // tracking changes to either.
    connect(tagMenu_->menu(), &QMenu::aboutToShow, this, &NoteEditorSlideInView::rebuildTagMenu);
    row->addWidget(tagMenu_);

    const QColor secondary = Theme::color(NamedColor::AppTextSecondary, this);
    copy_ = TagSheetParts::symbolButton("doc.on.doc", 17, secondary, tr("Copy note text"), box);
    bookmark_ = TagSheetParts::symbolButton("bookmark", 17, secondary, tr("Bookmark"), box);
    bookmark_->setToolTip({});
    delete_ = TagSheetParts::symbolButton("trash", 17, secondary, tr("Delete note"), box);
    connect(copy_, &QToolButton::clicked, this, &NoteEditorSlideInView::copy);
    // The toggle changes the local copy alone; the new value leaves the editor with the note
    // passed to onSave or onCancel.
    connect(bookmark_, &QToolButton::clicked, this, [this] {
        if (isProcessingAI_)
            return;
        isBookmarked_ = !isBookmarked_;
        refreshState();
    });
    connect(delete_, &QToolButton::clicked, this, [this] {
        // The pointer is a QPointer and turns null when the dialog is destroyed, so this test
        // allows one confirmation at a time and a new one after the old is gone.
        if (isProcessingAI_ || confirmation_)
            return;
        // The dialog gets the note as currently typed, untrimmed, and not as it was when the
        // editor opened.
        NoteItem shown = editedNote(false);
        confirmation_ = new NoteDeleteConfirmationView(
            shown,
            [this] {
                if (callbacks_.onDelete)
                    callbacks_.onDelete();
                if (confirmation_)
                    confirmation_->dismiss();
            },
            [this] {
                if (confirmation_)
                    confirmation_->dismiss();
            },
            this);
        confirmation_->open();
    });
    row->addWidget(copy_);
    row->addWidget(bookmark_);
    row->addWidget(delete_);
    // A note not stored yet has nothing to copy, mark or delete.
    for (QToolButton* action : {copy_, bookmark_, delete_})
        action->setVisible(!isNew_);
    return box;
}

// Each field receives its starting text before its change signal is connected. For the note text
// this order matters: its handler calls refreshState, which needs action bar widgets that do not
// exist yet at this point.
QWidget* NoteEditorSlideInView::makeForm() {
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 0);
    column->setSpacing(16);
    const auto section = [&](const QString& label, QWidget* content) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(8);
        stack->addWidget(formLabel(label, form));
        stack->addWidget(content);
        column->addLayout(stack);
    };
    descriptionField_ = new AppTextField(QString(), tr("Note title"), form);
    descriptionField_->setText(editedDescription_);
    descriptionField_->lineEdit()->setAccessibleName(tr("Title"));
    connect(descriptionField_->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { editedDescription_ = text; });
    section(tr("Title"), descriptionField_);
    voiceKeyField_ = new AppTextField(QString(), tr("Voice key (e.g., 'meeting notes')"), form);
    voiceKeyField_->setText(editedVoiceKey_);
    voiceKeyField_->lineEdit()->setAccessibleName(tr("Voice Key"));
    connect(voiceKeyField_->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { editedVoiceKey_ = text; });
    section(tr("Voice Key"), voiceKeyField_);
    textBox_ = new AppTextEditor(QString(), tr("Enter your note here..."), 225, 13, QString(), form);
    textBox_->setFixedHeight(225);
    textBox_->setText(editedNoteText_);
    textBox_->editor()->setAccessibleName(tr("Note"));
    // Unlike title and voice key, the text decides whether copying, the command field and the
    // primary button are available, so each change refreshes the controls.
    connect(textBox_, &AppTextEditor::textChanged, this, [this](const QString& text) {
        editedNoteText_ = text;
        refreshState();
    });
    section(tr("Note"), textBox_);
    column->addStretch(1);
    return form;
}

QWidget* NoteEditorSlideInView::makeActionBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);

    cancel_ = new StyledButton(tr("Cancel"), StyledButton::Kind::secondary, bar);
    cancel_->setAccessibleName(tr("Cancel"));
    Theme::followIcon(cancel_, "chevron.left", NamedColor::AppAccentText);
    cancel_->setIconSize(QSize(12, 12));
    connect(cancel_, &QAbstractButton::clicked, this, &NoteEditorSlideInView::cancel);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works while the focus is on the editor or one of its children, and leaves the key
    // alone elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // cancel itself checks for a running rewrite but not for a save, so the shortcut tests
        // both, as the disabled Cancel button does for clicks.
        if (!isSaving_ && !isProcessingAI_)
            cancel();
    });
    row->addWidget(cancel_);

    auto* field = new QWidget(bar);
    auto* stack = new QHBoxLayout(field);
    stack->setContentsMargins(8, 2, 8, 2);
    stack->setSpacing(4);
    auto* sparkles = new QLabel(field);
    Theme::followSymbol(sparkles, "sparkles", QSize(18, 18), NamedColor::AppAccentText);
    stack->addWidget(sparkles);
    command_ = new AppTextField(QString(), QString(), field);
    command_->setMinimumWidth(180);
    command_->lineEdit()->setAccessibleName(tr("AI Command"));
    // The command also chooses the primary button's label and action: typing the first character
    // turns "Save" into "Enhance", and emptying the field turns it back.
    connect(command_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        aiCommand_ = text;
        refreshState();
    });
    stack->addWidget(command_, 1);
    error_ = new QLabel(field);
    error_->setFont(Fonts::shared().captionFont);
    error_->setWordWrap(true);
    Theme::followTextColor(error_, NamedColor::AppDangerText);
    error_->hide();
    stack->addWidget(error_);
    // Without a verified key the whole field is one click to the provider settings.
    clickArea_ = new QWidget(field);
    clickArea_->setCursor(Qt::PointingHandCursor);
    clickArea_->setAccessibleName(tr("Add your OpenAI key in Settings to run AI enhancements"));
    // Two filters work together: the one on the click area catches mouse clicks, the one on the
    // field reports its size. The click area is in no layout, so eventFilter has to stretch it
    // over the field by hand.
    clickArea_->installEventFilter(this);
    field->installEventFilter(this);
    row->addWidget(field, 1);

    primary_ = new QPushButton(bar);
    primary_->setFont(Theme::systemFont(Fonts::shared().bodyFontSize, QFont::DemiBold));
    primary_->setCursor(Qt::PointingHandCursor);
    connect(primary_, &QPushButton::clicked, this, &NoteEditorSlideInView::primaryAction);
    // The spinner is a child of the button outside any layout; refreshState centres and shows it.
    auto* spinner = new AILoadingSpinner(16, 2, primary_);
    spinner_ = spinner;
    spinner_->hide();
    row->addWidget(primary_);
    return bar;
}

// Press and release on the click area are consumed so that they do not travel on to the parent
// widgets. A release of any button is swallowed, but the left one alone opens the settings. The
// field's resize is observed and then passed on, so the field still handles it.
bool NoteEditorSlideInView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == clickArea_ && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && environment_.openProviderSettings)
            environment_.openProviderSettings();
        return true;
    }
    if (watched == clickArea_ && event->type() == QEvent::MouseButtonPress)
        return true;
    if (watched == command_->parentWidget() && event->type() == QEvent::Resize)
        clickArea_->setGeometry(command_->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void NoteEditorSlideInView::rebuildTagMenu() {
    QMenu* menu = tagMenu_->menu();
    menu->clear();
    const QColor primary = Theme::color(NamedColor::AppTextPrimary, this);
    for (const Tag& tag : environment_.tags.tags()) {
        // Without a count callback each tag shows zero. A tag "Work" with 3 notes reads "Work", a
        // tab and "(3)"; Qt menus set the part after the tab in the right-hand column.
        const int count = callbacks_.notesCount ? callbacks_.notesCount(tag.name) : 0;
        QAction* item =
            menu->addAction(QIcon(TagSheetParts::symbol(tag.icon, 14, primary)),
                            QStringLiteral("%1\t(%2)").arg(FormText::literal(tag.name)).arg(count));
        // The name is captured by value because the loop's reference is gone by the time the item
        // is clicked. The category is stored as this name, not as an identifier.
        connect(item, &QAction::triggered, this, [this, name = tag.name] {
            editedCategory_ = name;
            refreshState();
        });
    }
    menu->addSeparator();
    QAction* manage = menu->addAction(QIcon(TagSheetParts::symbol("gear", 14, primary)), tr("Manage Tags"));
    connect(manage, &QAction::triggered, this, [this] {
        if (callbacks_.onShowTagManager)
            callbacks_.onShowTagManager();
    });
}

bool NoteEditorSlideInView::openAIVerified() const {
    return environment_.defaults.boolValue(QLatin1String(verifiedKey));
}

bool NoteEditorSlideInView::hasContent() const {
    return NoteText::hasContent(editedNoteText_);
}

// Trimming covers voice key, title and text: "  Milk " becomes "Milk" for a save and stays as
// typed for a cancel. The clock is read once so that both dates are equal. The identifiers pass
// through unchanged, which lets the receiver match the note to the one that was opened.
NoteItem NoteEditorSlideInView::editedNote(bool trimmed) const {
    const QDateTime now = environment_.clock.now();
    return NoteItem{.id = editedId_,
                    .listId = editedListId_,
                    .voiceKey = trimmed ? editedVoiceKey_.trimmed() : editedVoiceKey_,
                    .description = trimmed ? editedDescription_.trimmed() : editedDescription_,
                    .noteText = trimmed ? editedNoteText_.trimmed() : editedNoteText_,
                    .category = editedCategory_,
                    .isBookmarked = isBookmarked_,
                    .createdAt = now,
                    .updatedAt = now,
                    .sortOrder = 0};
}

// Copies the text as typed, without trimming. A running timer is not restarted: after copies at 0
// and 1000 ms the indicator goes out at 1500 ms, 500 ms after the second one.
void NoteEditorSlideInView::copy() {
    if (editedNoteText_.isEmpty() || isProcessingAI_)
        return;
    environment_.pasteboard.clear();
    environment_.pasteboard.setText(editedNoteText_);
    showCopiedIndicator_ = true;
    // The reset belongs to the copy that lit the indicator.
    if (!copyReset_->isActive())
        copyReset_->start(copyIndicatorMs);
    refreshState();
}

// The message stays until primaryAction or runCommand clears or replaces it; typing does not
// remove it.
void NoteEditorSlideInView::setError(const QString& message) {
    aiError_ = message;
    refreshState();
}

// Reports the untrimmed note and leaves the panel as it is; closing it is up to the receiver of
// onCancel.
void NoteEditorSlideInView::cancel() {
    if (isProcessingAI_)
        return;
    if (callbacks_.onCancel)
        callbacks_.onCancel(editedNote(false));
}

// The old error is cleared before anything else, so an error that onSave reports through setError
// survives the final refresh. Without a command the save ends when onSave returns. With one,
// isSaving_ stays set until runCommand gives up or its reply arrives, and nothing is passed to
// onSave.
void NoteEditorSlideInView::primaryAction() {
    isSaving_ = true;
    aiError_.reset();
    if (!aiCommand_.isEmpty()) {
        runCommand();
        refreshState();
        return;
    }
    const NoteItem note = editedNote(true);
    if (callbacks_.onSave)
        callbacks_.onSave(note);
    isSaving_ = false;
    refreshState();
}

// Every early exit resets isSaving_, which primaryAction has set; otherwise the fields and buttons
// would stay locked. Without a rewrite function the command simply remains in its field.
void NoteEditorSlideInView::runCommand() {
    if (aiCommand_.isEmpty() || !hasContent()) {
        aiError_ = tr("Please add some note content before using AI enhancement");
        isSaving_ = false;
        return;
    }
    if (!environment_.rewrite) {
        isSaving_ = false;
        return;
    }
    // Set before the request starts, so the reply's reset comes after it however soon the future
    // finishes.
    isProcessingAI_ = true;
    aiError_.reset();
    whenReady(this, environment_.rewrite(editedNoteText_, aiCommand_),
              [this](const std::expected<QString, ProviderError>& reply) {
                  // The editor was closed meanwhile: the reply belongs to nothing on screen.
                  if (closing_)
                      return;
                  // A successful reply replaces the text and clears the command, so the button
                  // returns from "Enhance" to "Save" and the user can read the result before
                  // storing it with a second press. A failure leaves text and command in place for
                  // another try.
                  if (reply) {
                      editedNoteText_ = *reply;
                      textBox_->setText(editedNoteText_);
                      aiCommand_.clear();
                      command_->setText({});
                  } else {
                      aiError_ = reply.error().description();
                  }
                  // Both flags drop before the refresh, which reads them to unlock the controls.
                  isProcessingAI_ = false;
                  isSaving_ = false;
                  refreshState();
              });
}

// Can be called at any time after construction and as often as needed, since it recomputes
// everything from the members. It sets no text in the input fields, whose change signals would
// call it again.
void NoteEditorSlideInView::refreshState() {
    const bool busy = isSaving_ || isProcessingAI_;
    const bool verified = openAIVerified();
    const bool content = hasContent();
    const bool commandEntered = !aiCommand_.isEmpty();
    const QColor primaryText = Theme::color(NamedColor::AppTextPrimary, this);
    const QColor secondary = Theme::color(NamedColor::AppTextSecondary, this);

    // Header.
    NoteTagLook::showOn(tagMenu_, environment_.tags, editedCategory_, tr("Tag"), 14, primaryText);
    tagMenu_->setEnabled(!isProcessingAI_);
    copy_->setIcon(QIcon(
        TagSheetParts::symbol(showCopiedIndicator_ ? "checkmark.circle.fill" : "doc.on.doc", 17, secondary)));
    copy_->setEnabled(!isProcessingAI_ && !editedNoteText_.isEmpty());
    bookmark_->setIcon(
        QIcon(TagSheetParts::symbol(isBookmarked_ ? "bookmark.fill" : "bookmark", 17, secondary)));
    bookmark_->setEnabled(!isProcessingAI_);
    delete_->setEnabled(!isProcessingAI_);

    // Form.
    descriptionField_->setDisabled(busy);
    voiceKeyField_->setDisabled(busy);
    // Read-only instead of disabled, so the text can still be selected and scrolled while the
    // model works. A save in progress does not lock it.
    textBox_->editor()->setReadOnly(isProcessingAI_);

    // Action bar.
    cancel_->setDisabledLook(busy);
    cancel_->setEnabled(!busy);
    QString placeholder;
    // The missing key is tested first: with no key and an empty note, the hint is about the key.
    if (!verified)
        placeholder = tr("Add your OpenAI key in Settings to run AI enhancements");
    else if (!content)
        placeholder = tr("Add note content first...");
    else
        placeholder = tr("AI Command (e.g., 'Expand, make more concise or reword')");
    command_->lineEdit()->setPlaceholderText(placeholder);
    // A disabled field cannot be typed in; without a key the click area is raised above it so that
    // clicks lead to the settings.
    command_->setDisabled(!verified || busy || !content);
    clickArea_->setVisible(!verified);
    if (!verified)
        clickArea_->raise();
    error_->setVisible(aiError_.has_value());
    error_->setText(aiError_.value_or(QString()));

    QString label;
    if (commandEntered)
        label = isNew_ ? tr("Create with AI") : tr("Enhance");
    else
        label = isNew_ ? tr("Create") : tr("Save");
    primary_->setText(label);
    primary_->setAccessibleName(label);
    // The key matters just when a command is typed, so plain saving works without it. The note
    // needs content in both cases.
    const bool enabled = content && !isSaving_ && !isProcessingAI_ && (!commandEntered || verified);
    primary_->setEnabled(enabled);
    // The colour is written into the style sheet as a fixed value, so it has to be looked up again
    // on each refresh. HexArgb keeps its alpha channel, which the default name format drops.
    QColor fill = enabled ? Theme::color(NamedColor::AppAccentColor, this) : Palette::shared().disabledFill;
    primary_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                       "padding: 8px 14px; }")
            .arg(fill.name(QColor::HexArgb)));
    spinner_->setVisible(busy);
    // Centres the spinner: in a button 100 wide, a spinner 16 wide starts at (100 - 16) / 2 = 42.
    spinner_->move((primary_->width() - spinner_->width()) / 2,
                   (primary_->height() - spinner_->height()) / 2);
}

// The background is painted here, with the scheme looked up on each paint, and the constructor
// turns the style sheet background off.
void NoteEditorSlideInView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedBackground::paint(painter, QRectF(rect()), BackgroundStyle::solidSurface, Theme::schemeOf(this), 0);
}
