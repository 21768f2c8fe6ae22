/*
 * Builds the notes screen's sheets on one shared frame: a header, a column of content and a row of
 * buttons at the bottom. The dialogs store nothing themselves; each hands its result to the
 * callbacks it was given. The delete confirmations and the new-list sheet leave closing to those
 * callbacks, while the edit and selector sheets call their callback and then dismiss(). Escape
 * arrives through reject(), which prefers a stored cancel answer to closing the dialog.
 */
#include "notes/views/NotesDialogs.h"

#include "platform/Icons.h"
#include "ui/AppTextField.h"
#include "ui/SchemeFollow.h"
#include "ui/SheetKeys.h"
#include "ui/StyledButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
StyledButton* button(const QString& text, StyledButton::Kind kind, QWidget* parent) {
    auto* result = new StyledButton(text, kind, parent);
    result->setAccessibleName(text);
    return result;
}
} // namespace

// An empty symbol leaves the header without an icon. The header and close button come from
// TagSheet; they are restyled here, and the header becomes the first item of the column that the
// dialogs fill afterwards.
NotesDialog::NotesDialog(const QString& title, const QString& symbol, QSize size, QWidget* parent)
    : TagSheet(title, size, parent) {
    if (!symbol.isEmpty()) {
        auto* icon = new QLabel(this);
        // The trash symbol is drawn once in the danger red, while the others are registered with
        // the theme to follow its accent colour.
        if (symbol == QLatin1String("trash"))
            icon->setPixmap(
                Icons::pixmap(symbol, QSize(22, 22), Palette::shared().dangerRed, icon->devicePixelRatioF()));
        else
            Theme::followSymbol(icon, symbol, QSize(22, 22), NamedColor::AppAccentText);
        // The icon takes position 0 and its gap position 1, which moves what the header already
        // holds to the right.
        header()->insertWidget(0, icon);
        header()->insertSpacing(1, 8);
    }
    Theme::followIcon(closeButton(), QStringLiteral("xmark.circle.fill"), NamedColor::AppTextSecondary);
    closeButton()->setIconSize(QSize(18, 18));
    header()->setContentsMargins(16, 10, 16, 0);

    column_ = new QVBoxLayout(this);
    column_->setSpacing(16);
    column_->addLayout(header());
}

// done() does not pass through reject(), so the cancel answer is not run. Dropping the answer as
// well keeps a later reject() from calling it.
void NotesDialog::dismiss() {
    cancelAnswer_ = {};
    done(QDialog::Rejected);
}

// With a cancel answer set, the dialog stays open unless that answer closes it. Without one it
// closes as rejected.
void NotesDialog::reject() {
    if (cancelAnswer_)
        cancelAnswer_();
    else
        QDialog::reject();
}

void NotesDialog::keyPressEvent(QKeyEvent* event) {
    if (SheetKeys::handleReturn(this, event, returnAnswer_))
        return;
    // A Return that SheetKeys did not handle stops here, because QDialog would otherwise click its
    // default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // Escape cancels only when pressed alone; with a modifier such as Shift it is swallowed.
    if (event->key() == Qt::Key_Escape && event->modifiers() != Qt::NoModifier)
        return;
    TagSheet::keyPressEvent(event);
}

void NotesDialog::addMessage(const QString& text) {
    auto* label = new QLabel(text, this);
    // The list deletion message contains a name the user typed, so markup in it has to appear as
    // plain characters.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::systemFont(14));
    Theme::followTextColor(label, NamedColor::AppTextSecondary);
    label->setContentsMargins(16, 0, 16, 0);
    column_->addWidget(label);
}

// The stretch takes the spare height, which keeps the buttons at the bottom of the sheet. The row
// comes back empty for the caller to fill, so content has to be added to the column before this
// call.
QHBoxLayout* NotesDialog::addButtonRow() {
    column_->addStretch(1);
    auto* row = new QHBoxLayout;
    column_->addLayout(row);
    return row;
}

void NotesDialog::addAnswers(StyledButton* confirm, std::function<void()> onConfirm,
                             std::function<void()> onCancel) {
    // Both callbacks must be set, since the buttons call them unchecked and an empty std::function
    // throws.
    QHBoxLayout* row = addButtonRow();
    StyledButton* cancel = button(tr("Cancel"), StyledButton::Kind::secondary, this);
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(confirm);
    // The confirming button is the default and focused at first; Return presses whichever has the focus.
    confirm->setFocus();
    // The keys use these stored copies and the buttons hold their own, so clearing cancelAnswer_
    // in dismiss() does not affect the Cancel button.
    cancelAnswer_ = onCancel;
    returnAnswer_ = onConfirm;
    connect(cancel, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });
    connect(confirm, &QAbstractButton::clicked, this, [onConfirm] { onConfirm(); });
}

// ---- delete confirmations ----

NoteDeleteConfirmationView::NoteDeleteConfirmationView(NoteItem note, std::function<void()> onConfirm,
                                                       std::function<void()> onCancel, QWidget* parent)
    : NotesDialog(tr("Delete Note?"), {}, QSize(300, 200), parent), note_(std::move(note)) {
    // Without the close button, Cancel and Escape remain as ways back, and both run onCancel.
    closeButton()->hide();
    addMessage(tr("Are you sure you want to delete this note? This action cannot be undone."));
    StyledButton* confirm = button(tr("DELETE"), StyledButton::Kind::danger, this);
    confirm->setIcon(Icons::icon("trash", Qt::white));
    confirm->setIconSize(QSize(12, 12));
    addAnswers(confirm, std::move(onConfirm), std::move(onCancel));
}

NotesListDeleteConfirmationView::NotesListDeleteConfirmationView(NotesList list,
                                                                 std::function<void()> onConfirm,
                                                                 std::function<void()> onCancel,
                                                                 QWidget* parent)
    : NotesDialog(tr("Delete Notes List?"), QStringLiteral("trash"), QSize(600, 260), parent),
      list_(std::move(list)) {
    // The name is read from the member because the parameter was moved from in the initialiser
    // list.
    addMessage(message(list_.name));
    addAnswers(button(tr("Delete List"), StyledButton::Kind::danger, this), std::move(onConfirm),
               std::move(onCancel));
}

QString NotesListDeleteConfirmationView::message(const QString& listName) {
    // The name is an argument, never part of the translated text.
    return tr("Are you sure you want to delete '%1'? All notes in this list will be permanently deleted.")
        .arg(listName);
}

// ---- list names ----

namespace NotesListName {
// Only the ends are stripped: "  My list " gives "My list", and a text of nothing but spaces gives
// an empty string, which the dialogs take as no name.
QString trimmed(const QString& typed) {
    return typed.trimmed();
}
} // namespace NotesListName

namespace {

// The "Name" label and its field; the field takes the focus once the dialog is up.
AppTextField* addNameRow(NotesDialog* dialog, QVBoxLayout* column, const QString& start) {
    auto* row = new QVBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* label = new QLabel(NotesDialog::tr("Name"), dialog);
    label->setFont(Theme::systemFont(14));
    Theme::followTextColor(label, NamedColor::AppTextPrimary);
    auto* field = new AppTextField(QString(), NotesDialog::tr("Notes list name"), dialog);
    field->setText(start);
    field->lineEdit()->setAccessibleName(NotesDialog::tr("Notes list name"));
    row->addWidget(label);
    row->addWidget(field);
    column->addLayout(row);
    // The line edit is also the timer's context object, so the call is dropped if the dialog is
    // destroyed before the next turn of the event loop.
    QTimer::singleShot(0, field->lineEdit(), [edit = field->lineEdit()] { edit->setFocus(); });
    return field;
}

// Keeps the confirming button disabled while the trimmed name is empty. textChanged reports only
// later edits, so the update is also run once by hand: a new list starts with the button off, an
// existing list with a name starts with it on.
void followBlank(AppTextField* field, StyledButton* confirm) {
    const auto update = [field, confirm] {
        const bool blank = NotesListName::trimmed(field->text()).isEmpty();
        confirm->setDisabledLook(blank);
        confirm->setEnabled(!blank);
    };
    QObject::connect(field->lineEdit(), &QLineEdit::textChanged, confirm, update);
    update();
}

} // namespace

NotesNewListView::NotesNewListView(std::function<void(const QString&)> onCreate,
                                   std::function<void()> onCancel, QWidget* parent)
    : NotesDialog(tr("New Notes List"), QStringLiteral("folder.badge.plus"), QSize(500, 240), parent) {
    field_ = addNameRow(this, column(), {});
    QHBoxLayout* row = addButtonRow();
    StyledButton* cancel = button(tr("Cancel"), StyledButton::Kind::secondary, this);
    create_ = button(tr("Create List"), StyledButton::Kind::primary, this);
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(create_);
    followBlank(field_, create_);
    // Only the cancel answer is set here. returnAnswer_ stays empty, so Return has no confirming
    // answer in this sheet.
    cancelAnswer_ = onCancel;
    connect(cancel, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });
    connect(create_, &QAbstractButton::clicked, this, [this, onCreate] {
        // The name is trimmed and checked again at the click, so onCreate never gets an empty name
        // whatever the state of the button.
        const QString name = NotesListName::trimmed(field_->text());
        if (!name.isEmpty())
            onCreate(name);
    });
}

NotesEditListView::NotesEditListView(const NotesList& list, int totalLists,
                                     std::function<void(const QString&)> onSave,
                                     std::function<void()> onDelete, QWidget* parent)
    : NotesDialog(tr("Edit List"), QStringLiteral("square.and.pencil"), QSize(500, 240), parent) {
    // Neither answer is set in this sheet, so Escape reaches QDialog::reject() and simply closes
    // it.
    field_ = addNameRow(this, column(), list.name);
    QHBoxLayout* row = addButtonRow();
    StyledButton* cancel = button(tr("Cancel"), StyledButton::Kind::secondary, this);
    row->addWidget(cancel);
    connect(cancel, &QAbstractButton::clicked, this, &NotesDialog::dismiss);
    if (totalLists >= 2) {
        delete_ = button(tr("Delete"), StyledButton::Kind::dangerOutline, this);
        row->addWidget(delete_);
        // onDelete runs while this sheet is still open. A caller that wants to show another sheet
        // has to put that off until dismiss() is done, as NotesView does with a zero timer.
        connect(delete_, &QAbstractButton::clicked, this, [this, onDelete] {
            onDelete();
            dismiss();
        });
    }
    row->addStretch(1);
    save_ = button(tr("Save"), StyledButton::Kind::primary, this);
    row->addWidget(save_);
    followBlank(field_, save_);
    connect(save_, &QAbstractButton::clicked, this, [this, onSave] {
        const QString name = NotesListName::trimmed(field_->text());
        if (name.isEmpty())
            return;
        onSave(name);
        dismiss();
    });
}

NotesListSelectorDialog::NotesListSelectorDialog(const QList<NotesList>& lists,
                                                 const std::optional<NotesList>& activeList,
                                                 std::function<void(const NotesList&)> onSelect,
                                                 std::function<void()> onCreate, QWidget* parent)
    : NotesDialog(tr("Select Notes List"), QStringLiteral("folder.fill"),
                  QSize(600, lists.isEmpty() ? 280 : 360), parent) {
    // The body is either a "No lists found" text with its own create button or a scrolling stack
    // of rows. The footer's create button is added in both cases, so the empty sheet has two,
    // sharing one handler.
    column()->setSpacing(8);
    const auto create = [this, onCreate] {
        onCreate();
        dismiss();
    };
    // The reference captures are used only while the constructor runs. Each connection takes its
    // own copy of create, which in turn owns a copy of onCreate.
    const auto createButton = [&](const QString& text) {
        StyledButton* result = button(text, StyledButton::Kind::primary, this);
        result->setIcon(Icons::icon("plus", Qt::white));
        result->setIconSize(QSize(14, 14));
        connect(result, &QAbstractButton::clicked, this, create);
        return result;
    };
    if (lists.isEmpty()) {
        auto* empty = new QVBoxLayout;
        empty->setSpacing(16);
        auto* text = new QLabel(tr("No lists found"), this);
        text->setFont(Theme::systemFont(16));
        Theme::followTextColor(text, NamedColor::AppTextSecondary);
        empty->addWidget(text, 0, Qt::AlignHCenter);
        empty->addWidget(createButton(tr("Create First List")), 0, Qt::AlignHCenter);
        column()->addLayout(empty);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(200);
        scroll->viewport()->setAutoFillBackground(false);
        auto* content = new QWidget(scroll);
        content->setAutoFillBackground(false);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(16, 0, 16, 0);
        stack->setSpacing(2);
        for (const NotesList& list : lists) {
            // Lists are matched by id, so a differing name does not matter. Without an active list
            // no row is marked.
            const bool active = activeList && activeList->id == list.id;
            auto* row = new QPushButton(content);
            row->setFlat(true);
            row->setAccessibleName(list.name);
            row->setCursor(Qt::PointingHandCursor);
            Theme::followStyleSheet(row, [row, active] {
                return QStringLiteral("QPushButton { background: %1; border: none; border-radius: 6px; }")
                    .arg(Theme::rowHighlightColor(active, Theme::schemeOf(row)).name());
            });
            // The button has no text of its own: folder, name and check mark are child labels in
            // its layout. That is why its accessible name is set by hand above.
            auto* label = new QHBoxLayout(row);
            label->setContentsMargins(12, 8, 12, 8);
            auto* folder = new QLabel(row);
            Theme::followSymbol(folder, QStringLiteral("folder"), QSize(14, 14), NamedColor::AppAccentText);
            folder->setFixedWidth(20);
            folder->setAlignment(Qt::AlignCenter);
            auto* name = new QLabel(row);
            name->setFont(Theme::systemFont(14));
            Theme::followTextColor(name, NamedColor::AppTextPrimary);
            name->setText(list.name);
            name->setTextFormat(Qt::PlainText);
            // A label's smallest width is normally that of its whole text. Lowering it lets a long
            // name be cut to the row instead of pushing the content wider than the scroll area.
            name->setMinimumWidth(1);
            label->addWidget(folder);
            label->addWidget(name, 1);
            if (active) {
                auto* check = new QLabel(row);
                Theme::followSymbol(check, QStringLiteral("checkmark"), QSize(12, 12),
                                    NamedColor::AppAccentText);
                label->addWidget(check);
            }
            // A push button takes its size hint from its own text and icon, not from a layout
            // inside it, so the row needs an explicit height.
            row->setMinimumHeight(36);
            // The list is captured by value, because the loop's reference may not be valid any
            // more when the row is clicked.
            connect(row, &QPushButton::clicked, this, [this, list, onSelect] {
                onSelect(list);
                dismiss();
            });
            stack->addWidget(row);
            rows_ << row;
        }
        // The content is stretched to the viewport's height; this keeps a few rows together at the
        // top instead of spread over it.
        stack->addStretch(1);
        scroll->setWidget(content);
        column()->addWidget(scroll);
    }
    column()->addStretch(1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 0, 16, 8);
    footer->addStretch(1);
    footer->addWidget(createButton(tr("Create New List")));
    column()->addLayout(footer);
}
