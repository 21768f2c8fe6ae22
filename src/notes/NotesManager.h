#pragma once

#include "notes/NoteItem.h"
#include "storage/DatabaseError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

class Clock;
class DatabaseManager;
class SqliteStatement;
class UserDefaults;

// The store of note lists and notes (tables note_lists and notes, made by the schema steps) and of the
// active list's id under activeListKey. It keeps at least one list once made, and reports failure only
// through its results: a DatabaseError for a change, nothing or an empty list for a read.
//
// It holds no state and no lock: every call runs its statements on the caller's thread, and every change
// of more than one statement runs in one transaction of the database, so another thread's statements never
// land in the middle of it.
class NotesManager {
public:
    // Makes "My Notes" and makes it active when there is no list.
    NotesManager(DatabaseManager& database, UserDefaults& defaults, Clock& clock);

    template <typename T> using Result = std::expected<T, DatabaseError>;

    static constexpr const char* activeListKey = "activeNotesList";
    static constexpr const char* defaultListName = "My Notes";
    static constexpr const char* importedListName = "Imported Notes";

    // Creates "My Notes" and makes it active when no list exists; does nothing when one does.
    void ensureDefaultList();
    // Newest first, each with its notes.
    QList<NotesList> allLists() const;
    std::optional<NotesList> listById(const QUuid& id) const;
    // A new list under the name as given (not trimmed, not made unique); not made active.
    Result<NotesList> createList(const QString& name);
    // The list the stored key names (nothing when that list is gone); without a usable key the newest
    // list, which is then stored as active.
    std::optional<NotesList> activeList();
    // What activeList gives, resolved among lists just read by allLists instead of read again.
    std::optional<NotesList> activeListAmong(const QList<NotesList>& lists);
    // The list a new note goes into: the active list; else the newest list, made active; else a new
    // "My Notes", made active. Nothing only when none can be had.
    std::optional<NotesList> listForNewNote();

    QList<NoteItem> notesInList(const QUuid& listId) const;
    std::optional<NoteItem> noteById(const QUuid& id) const;

    // Inserts a new note with both times now, sort order 0 and no uses, into its list; notFound when the
    // list does not exist, insertFailed when the id is already stored or the statement fails.
    Result<void> insertNote(const NoteItem& note);
    // Moves the notes of the old stored list (legacyNotesKey, a JSON array of objects with a voice key)
    // into the list for new notes, once: all in one transaction, after which the stored list is removed.
    // A move that fails stores nothing and keeps the list for the next start; one stopped between its
    // commit and the removal adds no note twice when it runs again. A list that does not parse is left
    // alone.
    void importLegacyNotes();
    static constexpr const char* legacyNotesKey = "localNotes";
    // Rewrites voice key, description, text, category and bookmark of the stored note, its update time
    // now; list, order, creation time and uses stay. notFound when no such note is stored.
    Result<void> updateNoteContent(const NoteItem& note);

    // Flips the stored flag; notFound for an unknown id.
    Result<void> setBookmark(const QUuid& id);
    // Stores the order of a drag within the shown notes of the active list: the moved notes first, in
    // their new order, then the notes not shown, in their old order. All or nothing; notFound when no list
    // is active.
    Result<void> reorderNotes(const QList<NoteItem>& shown, const QList<int>& sourceOffsets, int destination);
    // The list with the rows at sourceOffsets moved to stand just before the row that stood at
    // destination (at the end when destination is the count), keeping their relative order.
    static QList<NoteItem> moved(const QList<NoteItem>& notes, const QList<int>& sourceOffsets,
                                 int destination);

    // Done when the statement completed, also for an id that names no list.
    Result<void> renameList(const NotesList& list);
    // Deletes the list and its notes together; a failure keeps both. The active key is not touched.
    Result<void> deleteList(const QUuid& id);
    // Done when the statement completed, also for an id that names no note.
    Result<void> deleteNote(const QUuid& id);
    void incrementUses(const QString& noteId);

    // A note as the voice commands read it: the stored texts, and the id as stored, so that a later write
    // by that id finds the same row.
    struct StoredNote {
        QString id;
        QString voiceKey;
        QString noteText;
        QString category;
        QString description;
    };
    // The notes of the list (of every list without one) with an id and a voice key; with a category only
    // those of it, else a note without one reads as "General".
    QList<StoredNote> storedNotes(const std::optional<QUuid>& listId,
                                  const std::optional<QString>& category) const;
    // Writes only the fields a voice-made note's naming owns, its update time now: edits made meanwhile
    // stay, and a note deleted meanwhile is not brought back.
    void nameNote(const QString& noteId, const QString& voiceKey, const QString& description);
    // The voice keys of the notes that have one, trimmed, the most recently changed first. Static: the
    // recognition prompt, made before this store, reads them over the connection alone.
    static QStringList voiceKeysNewestFirst(DatabaseManager& database);

    // Every note of every list as one pretty-printed JSON array; nothing when it cannot be read.
    std::optional<QByteArray> exportJSON() const;
    // Replaces every list and note by those of the document, all in one transaction; true when at least
    // one note was restored, the newest list is then active and "PromptUsed" posted. False changes nothing.
    bool importJSON(const QByteArray& document);

    // Rows read by column position, in the tables' column order; nothing for a row that cannot be decoded.
    std::optional<NotesList> listFromRow(const SqliteStatement& row) const;
    static std::optional<NoteItem> noteFromRow(const SqliteStatement& row);

private:
    static std::optional<NotesList> listWithoutNotes(const SqliteStatement& row);
    std::optional<NotesList> newestMadeActive(const QList<NotesList>& lists);
    Result<void> runOnId(const char* sql, const QUuid& id, DatabaseError failed);
    static Result<void> announced(Result<void> stored);
    bool listExists(const QUuid& id) const;
    void setActiveListId(const QUuid& id);

    DatabaseManager& database_;
    UserDefaults& defaults_;
    Clock& clock_;
};
