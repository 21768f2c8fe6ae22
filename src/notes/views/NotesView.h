#pragma once

#include "notes/views/NoteEditorSlideInView.h"
#include "platform/NotificationCenter.h"
#include "tags/Tag.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class NotesViewModel;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class ListScreenHeader;
class NotesCardGrid;
class ReorderableRowList;

// The Notes tab: the notes of the active list as cards or rows under a header of list controls and a row
// of filters, the sheets that manage lists and confirm deletions, and the slide-in editor. It answers
// "CreateNoteWithText" by opening the note while it is on screen.
class NotesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 16;
    static constexpr int slideMs = 400;

    // Over the given model, which the view then owns.
    NotesView(NotesEnvironment environment, NotesViewModel* model, QWidget* parent = nullptr);
    ~NotesView() override;

    NotesViewModel& viewModel() const { return *model_; }

    void addNewNote();
    void closeEditor();
    void editNote(const NoteItem& note);
    void requestDelete(const NoteItem& note);
    void toggleBookmark(const NoteItem& note);
    // A drop in the list: rows at sourceOffsets of the shown notes moved before destination.
    void reorder(const QList<int>& sourceOffsets, int destination);

    QPushButton* listSelectorButton() const { return listSelector_; }
    QPushButton* editListButton() const { return editList_; }
    QPushButton* newListButton() const { return newList_; }
    QPushButton* newNoteButton() const { return newNote_; }
    QToolButton* allPill() const { return allPill_; }
    QToolButton* bookmarkedPill() const { return bookmarkedPill_; }
    QToolButton* tagFilterMenu() const { return tagFilter_; }
    QToolButton* viewToggle() const { return viewToggle_; }
    QLineEdit* searchField() const { return search_; }
    // The empty state shown, or null while notes are shown.
    QWidget* emptyState() const;
    QLabel* emptyTitle() const { return emptyTitle_; }
    // The cards built for the notes in view, or the rows of the list in view.
    QList<QWidget*> shownItems() const;
    ReorderableRowList* noteRows() const { return list_; }
    NoteEditorSlideInView* editor() const { return panel_; }
    QWidget* backdrop() const { return backdrop_; }
    QDialog* openSheet() const { return sheet_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    void showViewMode();
    QWidget* makeEmptyState();
    void rebuild();
    void showRows();
    void rebuildTagFilterMenu();
    void syncEditor();
    void placeEditor(bool animated);
    void showSheet(QDialog* sheet);
    void handleCreateNoteWithText(const Notification& notification);
    void openNewListSheet();
    void openEditListSheet();
    void confirmListDeletion(const NotesList& list);

    NotesEnvironment environment_;
    NotesViewModel* model_;
    std::optional<NotificationCenter::ObserverId> notificationObserver_;

    ListScreenHeader* header_ = nullptr;
    QPushButton* listSelector_ = nullptr;
    QPushButton* editList_ = nullptr;
    QPushButton* newList_ = nullptr;
    QPushButton* newNote_ = nullptr;
    QToolButton* allPill_ = nullptr;
    QToolButton* bookmarkedPill_ = nullptr;
    QToolButton* tagFilter_ = nullptr;
    QToolButton* viewToggle_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QScrollArea* gridScroll_ = nullptr;
    NotesCardGrid* grid_ = nullptr;
    ReorderableRowList* list_ = nullptr;
    QList<NoteItem> shown_;
    QList<Tag> rowTags_;
    QUuid rowListId_;

    QWidget* backdrop_ = nullptr;
    QPointer<NoteEditorSlideInView> panel_;
    QUuid panelNoteId_;
    QPropertyAnimation* slide_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
    QPointer<QDialog> sheet_;
};
