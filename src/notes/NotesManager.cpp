/*
 * Stores lists of notes in SQLite and remembers the active list's id in the user defaults. Rows
 * are read by column position and turned into values by listWithoutNotes and noteFromRow, which
 * refuse a row whose ids do not parse. Changes that need several statements, or a check before the
 * write, run in a database transaction, and most changes report a DatabaseError. Inserting,
 * editing and deleting notes or lists of notes end in announced, which posts notesChanged once the
 * change is stored.
 */
#include "notes/NotesManager.h"

#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "notes/NoteStatements.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "storage/SqlOrder.h"
#include "storage/SqliteStatement.h"
#include "tags/TagsManager.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <compare>

#include <sqlite3.h>

namespace {

// List, creation time, sort order and use count are left out, so an edit cannot move a note to
// another list or change its place. The placeholders are bound by number in updateNoteContent,
// with the id as the seventh.
constexpr const char* updateNoteSql = "    UPDATE notes\n"
                                      "    SET voice_key = ?, description = ?, note_text = ?,\n"
                                      "        category = ?, is_bookmarked = ?, updated_at = ?\n"
                                      "    WHERE id = ?";

} // namespace

NotesManager::NotesManager(DatabaseManager& database, UserDefaults& defaults, Clock& clock)
    : database_(database), defaults_(defaults), clock_(clock) {
    // The database has to be open at this point, because without a connection no default list is
    // made here.
    ensureDefaultList();
}

void NotesManager::ensureDefaultList() {
    if (!database_.db() || !allLists().isEmpty())
        return;
    // The setting changes after the row is stored; a failed insert leaves the old active id in
    // place.
    if (const auto list = createList(QString::fromLatin1(defaultListName)))
        setActiveListId(list->id);
}

void NotesManager::setActiveListId(const QUuid& id) {
    defaults_.setValue(QString::fromLatin1(activeListKey), StoredValue::uuidText(id));
}

QList<NotesList> NotesManager::allLists() const {
    // Lists made within one clock tick (an import makes many) come newest-made first.
    QList<NotesList> lists;
    SqliteStatement query(database_.db(), "SELECT * FROM note_lists ORDER BY created_at DESC, rowid DESC");
    if (!query.isPrepared())
        return lists;
    while (query.step() == SQLITE_ROW) {
        if (auto list = listWithoutNotes(query))
            lists.append(std::move(*list));
    }
    if (lists.isEmpty())
        return lists;
    // One pass over every note, sorted here as notesInList sorts each list, instead of one query per list:
    // without an index on list_id each of those queries scans the whole table, and the database would
    // sort whole rows. The key is the stored list_id text, which notesInList compares with the list's
    // upper-case id.
    struct Read {
        // The sort keys come from the raw columns, not from the NoteItem: there the sort order is
        // narrowed to int and the time rounded to a millisecond, which could order notes
        // differently from the database.
        SqlOrder sortOrder, createdAt;
        NoteItem note;
    };
    QHash<QString, QList<Read>> notesByList;
    notesByList.reserve(lists.size());
    // Each list gets an entry even if it has no notes, so a note that finds no entry below belongs
    // to none of the lists read and is skipped.
    for (const NotesList& list : std::as_const(lists))
        notesByList.insert(StoredValue::uuidText(list.id), {});
    SqliteStatement notes(database_.db(), "SELECT * FROM notes");
    if (notes.isPrepared()) {
        while (notes.step() == SQLITE_ROW) {
            const auto owner = notesByList.find(notes.textOr(1, {}));
            if (owner == notesByList.end())
                continue;
            // Columns 9 and 7 are the sort order and creation time, the same positions noteFromRow
            // reads.
            if (auto note = noteFromRow(notes))
                owner->append({SqlOrder::of(notes, 9), SqlOrder::of(notes, 7), std::move(*note)});
        }
    }
    // Two list rows whose ids differ only in case share one key and, as with notesInList, the same notes.
    QHash<QString, QList<NoteItem>> sorted;
    sorted.reserve(notesByList.size());
    for (auto read = notesByList.begin(); read != notesByList.end(); ++read) {
        // ORDER BY sort_order ASC, created_at DESC
        std::ranges::stable_sort(*read, [](const Read& a, const Read& b) {
            // Lower sort order first, then the later creation time. The (sort order, time) keys
            // (0, 10), (1, 30), (0, 20) come out as (0, 20), (0, 10), (1, 30). Notes equal in both
            // keep the order in which they were read.
            if (const auto order = a.sortOrder <=> b.sortOrder; order != 0)
                return order < 0;
            return (a.createdAt <=> b.createdAt) > 0;
        });
        QList<NoteItem>& notesOfList = sorted[read.key()];
        notesOfList.reserve(read->size());
        for (Read& each : *read)
            notesOfList.append(std::move(each.note));
    }
    // The notes are looked up and not taken out of the hash, since a second list with the same key
    // needs them too.
    for (NotesList& list : lists)
        list.notes = sorted.value(StoredValue::uuidText(list.id));
    return lists;
}

std::optional<NotesList> NotesManager::listById(const QUuid& id) const {
    SqliteStatement query(database_.db(), "SELECT * FROM note_lists WHERE id = ?");
    if (!query.isPrepared())
        return std::nullopt;
    query.bindText(1, StoredValue::uuidText(id));
    // A row that cannot be turned into a list is passed over and the next match is tried.
    while (query.step() == SQLITE_ROW) {
        if (auto list = listFromRow(query))
            return list;
    }
    return std::nullopt;
}

// Reads no notes, which makes it much cheaper than listById, and it accepts a row whose name
// cannot be read.
bool NotesManager::listExists(const QUuid& id) const {
    SqliteStatement query(database_.db(), "SELECT 1 FROM note_lists WHERE id = ?");
    if (!query.isPrepared())
        return false;
    query.bindText(1, StoredValue::uuidText(id));
    return query.step() == SQLITE_ROW;
}

NotesManager::Result<NotesList> NotesManager::createList(const QString& name) {
    // The clock is read once so that both times of a new list are equal.
    const QDateTime now = clock_.now();
    NotesList list{.id = QUuid::createUuid(), .name = name, .notes = {}, .createdAt = now, .updatedAt = now};
    SqliteStatement insert(database_.db(),
                           "INSERT INTO note_lists (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)");
    if (!insert.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    insert.bindText(1, StoredValue::uuidText(list.id));
    insert.bindText(2, list.name);
    insert.bindReal(3, NoteTime::seconds(now));
    insert.bindReal(4, NoteTime::seconds(now));
    if (insert.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return list;
}

// An id in the settings decides alone: if its list has been deleted the result is empty, with no
// fallback to another list. When the setting holds no readable id, the newest list is chosen and
// stored, so this read can write to the settings.
std::optional<NotesList> NotesManager::activeList() {
    const QString stored = defaults_.stringValue(QString::fromLatin1(activeListKey));
    if (const auto id = StoredValue::parseUuid(stored))
        return listById(*id);
    return newestMadeActive(allLists());
}

// Follows the same rule as activeList but searches lists the caller has already read, which saves
// the queries. The two have to change together.
std::optional<NotesList> NotesManager::activeListAmong(const QList<NotesList>& lists) {
    const QString stored = defaults_.stringValue(QString::fromLatin1(activeListKey));
    if (const auto id = StoredValue::parseUuid(stored)) {
        const auto found = std::ranges::find(lists, *id, &NotesList::id);
        if (found == lists.end())
            return std::nullopt;
        return *found;
    }
    return newestMadeActive(lists);
}

// Takes the first list as the newest, so the lists must come in the order allLists gives them.
std::optional<NotesList> NotesManager::newestMadeActive(const QList<NotesList>& lists) {
    if (lists.isEmpty())
        return std::nullopt;
    setActiveListId(lists.first().id);
    return lists.first();
}

// Goes further than activeList so that a new note has somewhere to go. If the stored id names a
// deleted list, the newest remaining list becomes active; if there are no lists, a default one is
// made. The result is empty when that creation fails.
std::optional<NotesList> NotesManager::listForNewNote() {
    if (auto active = activeList())
        return active;
    QList<NotesList> lists = allLists();
    if (lists.isEmpty()) {
        const auto made = createList(QString::fromLatin1(defaultListName));
        if (!made)
            return std::nullopt;
        setActiveListId(made->id);
        return *made;
    }
    setActiveListId(lists.first().id);
    return lists.takeFirst();
}

// The ordering here has to stay the same as the sort in allLists, or a list would show its notes
// in a different order depending on how it was read.
QList<NoteItem> NotesManager::notesInList(const QUuid& listId) const {
    QList<NoteItem> notes;
    SqliteStatement query(database_.db(),
                          "SELECT * FROM notes WHERE list_id = ? ORDER BY sort_order ASC, created_at DESC");
    if (!query.isPrepared())
        return notes;
    query.bindText(1, StoredValue::uuidText(listId));
    while (query.step() == SQLITE_ROW) {
        if (auto note = noteFromRow(query))
            notes.append(std::move(*note));
    }
    return notes;
}

std::optional<NoteItem> NotesManager::noteById(const QUuid& id) const {
    SqliteStatement query(database_.db(), "SELECT * FROM notes WHERE id = ?");
    if (!query.isPrepared())
        return std::nullopt;
    query.bindText(1, StoredValue::uuidText(id));
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return noteFromRow(query);
}

// The notes stay empty so that allLists can fill them in a single pass. The positions are those of
// SELECT *, that is, the order of the table's columns: id, name, creation time, update time.
std::optional<NotesList> NotesManager::listWithoutNotes(const SqliteStatement& row) {
    const auto id = StoredValue::parseUuid(row.textOr(0, {}));
    const auto name = row.text(1);
    if (!id || !name)
        return std::nullopt;
    return NotesList{.id = *id,
                     .name = *name,
                     .notes = {},
                     .createdAt = NoteTime::fromSeconds(row.real(2)),
                     .updatedAt = NoteTime::fromSeconds(row.real(3))};
}

// Costs one more query per list, which suits the lookup of a single list.
std::optional<NotesList> NotesManager::listFromRow(const SqliteStatement& row) const {
    auto list = listWithoutNotes(row);
    if (list)
        list->notes = notesInList(list->id);
    return list;
}

// Depends on the column order of the notes table, because the callers select *. A new column has
// to go after the existing ones, or the values below shift. Missing ids reject the row, while a
// missing category becomes "General".
std::optional<NoteItem> NotesManager::noteFromRow(const SqliteStatement& row) {
    const auto id = StoredValue::parseUuid(row.textOr(0, {}));
    const auto listId = StoredValue::parseUuid(row.textOr(1, {}));
    if (!id || !listId)
        return std::nullopt;
    return NoteItem{.id = *id,
                    .listId = *listId,
                    .voiceKey = row.textOr(2, {}),
                    .description = row.textOr(3, {}),
                    .noteText = row.textOr(4, {}),
                    .category = row.textOr(5, NoteCategories::fallback),
                    .isBookmarked = row.int64(6) == 1,
                    .createdAt = NoteTime::fromSeconds(row.real(7)),
                    .updatedAt = NoteTime::fromSeconds(row.real(8)),
                    .sortOrder = int(row.int64(9))};
}

NotesManager::Result<void> NotesManager::insertNote(const NoteItem& note) {
    // Checked here as well as by the foreign key, so no note joins a missing list whatever the connection
    // enforces; the transaction keeps the list from going between the check and the insert.
    DatabaseError failed = DatabaseError::insertFailed; // also when the commit fails
    // The transaction's error is a text, so the lambda leaves the matching DatabaseError in failed
    // before it returns. Returning an error is what makes the transaction fail.
    const auto result = database_.transaction([&]() -> SqlResult {
        sqlite3* db = database_.db();
        if (!listExists(note.listId)) {
            failed = DatabaseError::notFound;
            return std::unexpected(QString("the list is gone"));
        }
        SqliteStatement insert(db, NoteStatements::insertNoteSql);
        if (!insert.isPrepared()) {
            failed = DatabaseError::prepareFailed;
            return NoteStatements::failure(db);
        }
        // The new note gets sort order 0 whatever the passed note says. After a reorder it ties
        // with the note numbered 0 and, being newer, is listed before it.
        NoteStatements::bindNewNote(insert, note, NoteTime::seconds(clock_.now()));
        if (insert.step() != SQLITE_DONE)
            return NoteStatements::failure(db);
        return {};
    });
    if (!result)
        return std::unexpected(failed);
    // Posted after the transaction has ended, so a listener that reads the database finds the new
    // note.
    return announced({});
}

NotesManager::Result<void> NotesManager::updateNoteContent(const NoteItem& note) {
    SqliteStatement update(database_.db(), updateNoteSql);
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    update.bindText(1, note.voiceKey);
    update.bindText(2, note.description);
    update.bindText(3, note.noteText);
    update.bindText(4, note.category);
    update.bindBool(5, note.isBookmarked);
    update.bindReal(6, NoteTime::seconds(clock_.now()));
    update.bindText(7, StoredValue::uuidText(note.id));
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::updateFailed);
    // An UPDATE that matches no row also ends in SQLITE_DONE. This lookup tells a missing note
    // from a stored change.
    if (!noteById(note.id))
        return std::unexpected(DatabaseError::notFound);
    return announced({});
}

// Flips the state found in the database, so the caller passes no wanted value and two calls in a
// row restore the bookmark. The update time moves forward with each flip.
NotesManager::Result<void> NotesManager::setBookmark(const QUuid& id) {
    const auto note = noteById(id);
    if (!note)
        return std::unexpected(DatabaseError::notFound);
    SqliteStatement update(database_.db(), "UPDATE notes SET is_bookmarked = ?, updated_at = ? WHERE id = ?");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    update.bindBool(1, !note->isBookmarked);
    update.bindReal(2, NoteTime::seconds(clock_.now()));
    update.bindText(3, StoredValue::uuidText(id));
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::updateFailed);
    return {};
}

// The destination is a position in the list before anything is taken out. For A B C D with source
// 0 and destination 3, B and C are kept before position 3, so A goes in at 2 and the result is B C
// A D. Offsets outside the list are ignored, duplicates count once, and the moved notes keep their
// relative order whatever the order of the offsets.
QList<NoteItem> NotesManager::moved(const QList<NoteItem>& notes, const QList<int>& sourceOffsets,
                                    int destination) {
    QSet<int> sources;
    for (int offset : sourceOffsets) {
        if (offset >= 0 && offset < notes.size())
            sources.insert(offset);
    }
    QList<NoteItem> taken;
    QList<NoteItem> rest;
    int insertAt = -1;
    for (int i = 0; i < notes.size(); ++i) {
        // Has to come before note i is sorted into either list: the size of rest is then the
        // number of kept notes ahead of the destination.
        if (i == destination)
            insertAt = int(rest.size());
        if (sources.contains(i))
            taken.append(notes[i]);
        else
            rest.append(notes[i]);
    }
    // A destination equal to the list's size, or otherwise outside it, puts the moved notes at the
    // end.
    if (insertAt < 0)
        insertAt = int(rest.size());
    for (int i = 0; i < taken.size(); ++i)
        rest.insert(insertAt + i, taken[i]);
    return rest;
}

// The offsets refer to the notes on screen, which a filter may have reduced, yet the whole active
// list is renumbered. If the list is A B C D, the screen shows A C and C is dragged to the front,
// the stored order becomes C A B D.
NotesManager::Result<void> NotesManager::reorderNotes(const QList<NoteItem>& shown,
                                                      const QList<int>& sourceOffsets, int destination) {
    const QList<NoteItem> order = moved(shown, sourceOffsets, destination);
    const auto active = activeList();
    if (!active)
        return std::unexpected(DatabaseError::notFound);
    QSet<QUuid> shownIds;
    for (const NoteItem& note : order)
        shownIds.insert(note.id);
    QList<QUuid> ids;
    for (const NoteItem& note : order)
        ids.append(note.id);
    // Notes hidden by the filter follow the shown ones in their previous order. Without them their
    // old numbers would mix with the new ones.
    for (const NoteItem& note : active->notes) {
        if (!shownIds.contains(note.id))
            ids.append(note.id);
    }
    DatabaseError failed = DatabaseError::updateFailed;
    // One transaction for all rows, so a failure halfway does not leave a mixture of old and new
    // numbers.
    const auto result = database_.transaction([&]() -> SqlResult {
        sqlite3* db = database_.db();
        SqliteStatement update(db, "UPDATE notes SET sort_order = ? WHERE id = ?");
        if (!update.isPrepared()) {
            failed = DatabaseError::prepareFailed;
            return NoteStatements::failure(db);
        }
        for (int i = 0; i < ids.size(); ++i) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            update.reset();
            update.bindInt(1, i);
            update.bindText(2, StoredValue::uuidText(ids[i]));
            if (update.step() != SQLITE_DONE)
                return NoteStatements::failure(db);
        }
        return {};
    });
    if (!result)
        return std::unexpected(failed);
    return {};
}

// Runs a statement whose single placeholder is an id. An id that matches no row still counts as
// success, so deleting something already gone is no error.
NotesManager::Result<void> NotesManager::runOnId(const char* sql, const QUuid& id, DatabaseError failed) {
    SqliteStatement statement(database_.db(), sql);
    if (!statement.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    statement.bindText(1, StoredValue::uuidText(id));
    if (statement.step() != SQLITE_DONE)
        return std::unexpected(failed);
    return {};
}

NotesManager::Result<void> NotesManager::renameList(const NotesList& list) {
    // Writes the name and the update time; the notes carried by the passed list are ignored.
    SqliteStatement update(database_.db(), "UPDATE note_lists SET name = ?, updated_at = ? WHERE id = ?");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    update.bindText(1, list.name);
    update.bindReal(2, NoteTime::seconds(clock_.now()));
    update.bindText(3, StoredValue::uuidText(list.id));
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::updateFailed);
    return {};
}

NotesManager::Result<void> NotesManager::deleteList(const QUuid& id) {
    DatabaseError failed = DatabaseError::deleteFailed; // also when the commit fails
    const auto result = database_.transaction([&]() -> SqlResult {
        // Notes go before their list, because they refer to it: the other order could break the
        // foreign key. Both deletions share the transaction, so a list is not left behind emptied
        // if the second one fails.
        for (const char* sql :
             {"DELETE FROM notes WHERE list_id = ?", "DELETE FROM note_lists WHERE id = ?"}) {
            if (const auto done = runOnId(sql, id, DatabaseError::deleteFailed); !done) {
                failed = done.error();
                return NoteStatements::failure(database_.db());
            }
        }
        return {};
    });
    if (!result)
        return std::unexpected(failed);
    return announced({});
}

NotesManager::Result<void> NotesManager::deleteNote(const QUuid& id) {
    return announced(runOnId("DELETE FROM notes WHERE id = ?", id, DatabaseError::deleteFailed));
}

// The recognition prompt names the notes' voice keys: it hears of every stored change.
NotesManager::Result<void> NotesManager::announced(Result<void> stored) {
    // A failed change passes through unannounced, with its error kept for the caller.
    if (stored)
        NotificationCenter::shared().post(Notifications::notesChanged);
    return stored;
}

// The id is bound as the text given, so it must be in the stored form, as storedNotes returns it.
// The update time is left alone, so using a note does not move it in voiceKeysNewestFirst.
void NotesManager::incrementUses(const QString& noteId) {
    if (!database_.db())
        return;
    SqliteStatement update(database_.db(), "UPDATE notes SET uses = uses + 1 WHERE id = ?;");
    if (!update.isPrepared())
        return;
    update.bindText(1, noteId);
    update.step();
}

QList<NotesManager::StoredNote> NotesManager::storedNotes(const std::optional<QUuid>& listId,
                                                          const std::optional<QString>& category) const {
    QList<StoredNote> found;
    if (!database_.db())
        return found;
    QString sql = "SELECT id, voice_key, note_text, category, description FROM notes";
    QStringList conditions;
    // Conditions are added in the order list, category, and the values below must be bound in that
    // same order. With both, the category is placeholder 2; with a category alone it is
    // placeholder 1.
    if (listId)
        conditions << "list_id = ?";
    if (category)
        conditions << "category = ?";
    if (!conditions.isEmpty())
        sql += " WHERE " + conditions.join(" AND ");
    // The temporary UTF-8 bytes live until the end of this statement, so the pointer is valid
    // while the constructor uses it.
    SqliteStatement select(database_.db(), (sql + ";").toUtf8().constData());
    if (!select.isPrepared())
        return found;
    int position = 1;
    if (listId)
        select.bindText(position++, StoredValue::uuidText(*listId));
    if (category)
        select.bindText(position++, *category);
    while (select.step() == SQLITE_ROW) {
        StoredNote note{.id = select.textOr(0, QString()),
                        .voiceKey = select.textOr(1, QString()),
                        .noteText = select.textOr(2, QString()),
                        .category = select.textOr(3, category.value_or(NoteCategories::fallback)),
                        .description = select.textOr(4, QString())};
        // Rows without an id or a voice key are left out of the result.
        if (!note.id.isEmpty() && !note.voiceKey.isEmpty())
            found.append(std::move(note));
    }
    return found;
}

// Changes the key and title but not the text. The new update time brings the note to the front of
// voiceKeysNewestFirst. Failures are not reported to the caller.
void NotesManager::nameNote(const QString& noteId, const QString& voiceKey, const QString& description) {
    if (!database_.db())
        return;
    SqliteStatement update(database_.db(),
                           "UPDATE notes SET voice_key = ?, description = ?, updated_at = ? WHERE id = ?;");
    if (!update.isPrepared())
        return;
    update.bindText(1, voiceKey);
    update.bindText(2, description);
    update.bindReal(3, NoteTime::seconds(clock_.now()));
    update.bindText(4, noteId);
    update.step();
}

QStringList NotesManager::voiceKeysNewestFirst(DatabaseManager& database) {
    QStringList keys;
    if (!database.db())
        return keys;
    // Keys made of spaces are left out by the query. The row id settles equal update times in
    // favour of the later row, and a key shared by several notes appears once for each of them.
    SqliteStatement select(database.db(), "SELECT voice_key FROM notes WHERE trim(voice_key) <> '' "
                                          "ORDER BY updated_at DESC, rowid DESC;");
    if (!select.isPrepared())
        return keys;
    while (select.step() == SQLITE_ROW)
        keys << select.textOr(0, QString()).trimmed();
    return keys;
}
