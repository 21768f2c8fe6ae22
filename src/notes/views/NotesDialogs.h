#pragma once

#include "notes/NoteItem.h"
#include "tags/views/TagSheet.h"

#include <QList>

#include <functional>
#include <optional>

class AppTextField;
class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class StyledButton;

// The frame of the notes screen's sheets: the tag sheets' frame with the notes' header symbol and a close
// button of "xmark.circle.fill". Escape runs the dialog's cancel answer and Return its confirming one (none
// where the dialog binds no key).
class NotesDialog : public TagSheet {
    Q_OBJECT
public:
    // Closes the sheet without running any answer.
    void dismiss();
    void reject() override;

protected:
    NotesDialog(const QString& title, const QString& symbol, QSize size, QWidget* parent);
    void keyPressEvent(QKeyEvent* event) override;

    // The content column below the header.
    QVBoxLayout* column() const { return column_; }
    // A row of 16 points side padding holding one message text.
    void addMessage(const QString& text);
    // Cancel at the left; the others follow it, before the flexible space, unless trailing.
    QHBoxLayout* addButtonRow();
    // Cancel at the left and the confirming button at the right, answering Escape and Return.
    void addAnswers(StyledButton* confirm, std::function<void()> onConfirm, std::function<void()> onCancel);

    std::function<void()> cancelAnswer_;
    std::function<void()> returnAnswer_;

private:
    QVBoxLayout* column_;
};

// "Delete Note?": Cancel or DELETE.
class NoteDeleteConfirmationView : public NotesDialog {
    Q_OBJECT
public:
    NoteDeleteConfirmationView(NoteItem note, std::function<void()> onConfirm, std::function<void()> onCancel,
                               QWidget* parent);
    const NoteItem& note() const { return note_; }

private:
    NoteItem note_;
};

// "Delete Notes List?": Cancel or "Delete List" for a named list.
class NotesListDeleteConfirmationView : public NotesDialog {
    Q_OBJECT
public:
    NotesListDeleteConfirmationView(NotesList list, std::function<void()> onConfirm,
                                    std::function<void()> onCancel, QWidget* parent);
    static QString message(const QString& listName);
    const NotesList& list() const { return list_; }

private:
    NotesList list_;
};

// The trimmed form of a typed list name; blank when empty.
namespace NotesListName {
QString trimmed(const QString& typed);
}

// "New Notes List": hands the trimmed name to onCreate and stays open; its presenter closes it.
class NotesNewListView : public NotesDialog {
    Q_OBJECT
public:
    NotesNewListView(std::function<void(const QString&)> onCreate, std::function<void()> onCancel,
                     QWidget* parent);
    AppTextField* nameField() const { return field_; }
    StyledButton* createButton() const { return create_; }

private:
    AppTextField* field_;
    StyledButton* create_;
};

// "Edit List": renames the list, or asks to delete it when there is more than one list; closes itself
// after either.
class NotesEditListView : public NotesDialog {
    Q_OBJECT
public:
    NotesEditListView(const NotesList& list, int totalLists, std::function<void(const QString&)> onSave,
                      std::function<void()> onDelete, QWidget* parent);
    AppTextField* nameField() const { return field_; }
    StyledButton* saveButton() const { return save_; }
    StyledButton* deleteButton() const { return delete_; } // null with fewer than two lists

private:
    AppTextField* field_;
    StyledButton* save_;
    StyledButton* delete_ = nullptr;
};

// "Select Notes List": every list, the active one marked, and the create buttons; closes itself after
// each answer.
class NotesListSelectorDialog : public NotesDialog {
    Q_OBJECT
public:
    NotesListSelectorDialog(const QList<NotesList>& lists, const std::optional<NotesList>& activeList,
                            std::function<void(const NotesList&)> onSelect, std::function<void()> onCreate,
                            QWidget* parent);
    // The rows' buttons, in list order; each is named by its list's name.
    const QList<QAbstractButton*>& rows() const { return rows_; }

private:
    QList<QAbstractButton*> rows_;
};
