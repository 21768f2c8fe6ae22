#pragma once

#include "notes/NoteItem.h"
#include "notes/NotesFilter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class NotesManager;
class TagsManager;
class UserDefaults;

// The state behind the notes screen: the lists and the active list as last loaded, the presentation
// mode (kept under notesViewMode), the filters, the open dialogs and the note in the slide-in editor.
// It lives on the GUI thread; changed() follows every change of what it shows, and every change the notes
// store announces (NotesChanged) refreshes it.
class NotesViewModel : public QObject {
    Q_OBJECT
public:
    enum class ViewMode { card, list };

    static constexpr const char* viewModeKey = "notesViewMode";
    // The editor's note is dropped this long after it closes, when its panel has slid out.
    static constexpr int editorDropDelayMs = 500;

    NotesViewModel(NotesManager& notes, TagsManager& tags, UserDefaults& defaults, Clock& clock,
                   QObject* parent = nullptr);
    ~NotesViewModel() override;

    NotesManager& notesManager() const { return notes_; }
    TagsManager& tagsManager() const { return tags_; }

    const QList<NotesList>& lists() const { return lists_; }
    const std::optional<NotesList>& activeList() const { return activeList_; }
    qint64 refreshCounter() const { return refreshCounter_; }

    ViewMode viewMode() const { return viewMode_; }
    void setViewMode(ViewMode mode); // stored at once
    static QString viewModeText(ViewMode mode);

    const QString& selectedFilter() const { return selectedFilter_; }
    void setSelectedFilter(const QString& filter);
    bool showBookmarked() const { return showBookmarked_; }
    void setShowBookmarked(bool on);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);

    // The notes of the active list that pass the filters, and the count beside a tag.
    QList<NoteItem> filteredNotes() const;
    int notesCount(const QString& tagName) const;

    // Reads lists and active list from the store now.
    void loadLists();
    // On a later turn of the event loop: raises refreshCounter, then loads.
    void refresh();
    void setActiveList(const NotesList& list);
    // Deletes the list with its notes; when it was active the newest remaining list becomes active.
    bool deleteList(const QUuid& listId);

    enum class SaveResult { saved, nothingToSave, failed };
    // Updates a note of the active list, else inserts it as new (a new note without content is not
    // stored). failed when a statement failed, the id is already stored or the note's list is gone.
    SaveResult saveNote(const NoteItem& note);
    // Whether a note is judged new: not among the notes of the active list as last loaded.
    bool isNew(const NoteItem& note) const;

    // A new, unsaved note in the list new notes go to (made active, or made, when needed).
    NoteItem makeNewNote(const QString& category = NoteCategories::fallback, const QString& text = {});
    // The note a "CreateNoteWithText" notification asks to open: the stored note its noteId names, else a
    // new unsaved one with its text as voice key and text; nothing when it carries no text.
    std::optional<NoteItem> noteForCreatedText(const QVariantMap& userInfo);

    // The slide-in editor: open while showingEditor; its note stays while it slides out and is dropped
    // editorDropDelayMs after the close, unless it is opened again first.
    bool showingEditor() const { return showingEditor_; }
    const std::optional<NoteItem>& editedNote() const { return editedNote_; }
    void openEditor(const NoteItem& note);
    void closeEditor();

Q_SIGNALS:
    void changed();
    void editorChanged();

private:
    NotesManager& notes_;
    TagsManager& tags_;
    UserDefaults& defaults_;
    Clock& clock_;

    QList<NotesList> lists_;
    std::optional<NotesList> activeList_;
    qint64 refreshCounter_ = 0;
    ViewMode viewMode_ = ViewMode::card;
    QString selectedFilter_ = NotesFilter::all;
    bool showBookmarked_ = false;
    QString searchText_;

    bool showingEditor_ = false;
    std::optional<NoteItem> editedNote_;
    std::unique_ptr<ClockTimer> editorDrop_;
};
