#include "notes/NotesManager.h"

#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "storage/SqlOrder.h"
#include "storage/SqliteStatement.h"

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

constexpr const char* insertNoteSql =
    "    INSERT INTO notes (\n"
    "        id, list_id, voice_key, description, note_text,\n"
    "        category, is_bookmarked, created_at, updated_at, sort_order, uses\n"
    "    )\n"
    "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* updateNoteSql = "    UPDATE notes\n"
                                      "    SET voice_key = ?, description = ?, note_text = ?,\n"
                                      "        category = ?, is_bookmarked = ?, updated_at = ?\n"
                                      "    WHERE id = ?";

SqlResult failure(sqlite3* db) {
    return std::unexpected(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString("the database is not open"));
}

// A new note's values for insertNoteSql: both times now, sort order 0, no uses.
void bindNewNote(SqliteStatement& insert, const NoteItem& note, double now) {
    insert.bindText(1, StoredValue::uuidText(note.id));
    insert.bindText(2, StoredValue::uuidText(note.listId));
    insert.bindText(3, note.voiceKey);
    insert.bindText(4, note.description);
    insert.bindText(5, note.noteText);
    insert.bindText(6, note.category);
    insert.bindBool(7, note.isBookmarked);
    insert.bindReal(8, now);
    insert.bindReal(9, now);
    insert.bindInt(10, 0);
    insert.bindInt(11, 0);
}

} // namespace

NotesManager& NotesManager::shared() {
    return SharedInstance<NotesManager>::get("NotesManager");
}

NotesManager::NotesManager(DatabaseManager& database, UserDefaults& defaults, Clock& clock)
    : database_(database), defaults_(defaults), clock_(clock) {
    ensureDefaultList();
}

void NotesManager::ensureDefaultList() {
    if (!database_.db() || !allLists().isEmpty())
        return;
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
        SqlOrder sortOrder, createdAt;
        NoteItem note;
    };
    QHash<QString, QList<Read>> notesByList;
    notesByList.reserve(lists.size());
    for (const NotesList& list : std::as_const(lists))
        notesByList.insert(StoredValue::uuidText(list.id), {});
    SqliteStatement notes(database_.db(), "SELECT * FROM notes");
    if (notes.isPrepared()) {
        while (notes.step() == SQLITE_ROW) {
            const auto owner = notesByList.find(notes.textOr(1, {}));
            if (owner == notesByList.end())
                continue;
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
            if (const auto order = a.sortOrder <=> b.sortOrder; order != 0)
                return order < 0;
            return (a.createdAt <=> b.createdAt) > 0;
        });
        QList<NoteItem>& notesOfList = sorted[read.key()];
        notesOfList.reserve(read->size());
        for (Read& each : *read)
            notesOfList.append(std::move(each.note));
    }
    for (NotesList& list : lists)
        list.notes = sorted.value(StoredValue::uuidText(list.id));
    return lists;
}

std::optional<NotesList> NotesManager::listById(const QUuid& id) const {
    SqliteStatement query(database_.db(), "SELECT * FROM note_lists WHERE id = ?");
    if (!query.isPrepared())
        return std::nullopt;
    query.bindText(1, StoredValue::uuidText(id));
    while (query.step() == SQLITE_ROW) {
        if (auto list = listFromRow(query))
            return list;
    }
    return std::nullopt;
}

bool NotesManager::listExists(const QUuid& id) const {
    SqliteStatement query(database_.db(), "SELECT 1 FROM note_lists WHERE id = ?");
    if (!query.isPrepared())
        return false;
    query.bindText(1, StoredValue::uuidText(id));
    return query.step() == SQLITE_ROW;
}

std::optional<NotesList> NotesManager::createList(const QString& name) {
    const QDateTime now = clock_.now();
    NotesList list{.id = QUuid::createUuid(), .name = name, .notes = {}, .createdAt = now, .updatedAt = now};
    SqliteStatement insert(database_.db(),
                           "INSERT INTO note_lists (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)");
    if (!insert.isPrepared())
        return std::nullopt;
    insert.bindText(1, StoredValue::uuidText(list.id));
    insert.bindText(2, list.name);
    insert.bindReal(3, NoteTime::seconds(now));
    insert.bindReal(4, NoteTime::seconds(now));
    if (insert.step() != SQLITE_DONE)
        return std::nullopt;
    return list;
}

std::optional<NotesList> NotesManager::activeList() {
    const QString stored = defaults_.stringValue(QString::fromLatin1(activeListKey));
    if (const auto id = StoredValue::parseUuid(stored))
        return listById(*id);
    return newestMadeActive(allLists());
}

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

std::optional<NotesList> NotesManager::newestMadeActive(const QList<NotesList>& lists) {
    if (lists.isEmpty())
        return std::nullopt;
    setActiveListId(lists.first().id);
    return lists.first();
}

std::optional<NotesList> NotesManager::listForNewNote() {
    if (auto active = activeList())
        return active;
    QList<NotesList> lists = allLists();
    if (lists.isEmpty()) {
        auto made = createList(QString::fromLatin1(defaultListName));
        if (made)
            setActiveListId(made->id);
        return made;
    }
    setActiveListId(lists.first().id);
    return lists.takeFirst();
}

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

std::optional<NotesList> NotesManager::listFromRow(const SqliteStatement& row) const {
    auto list = listWithoutNotes(row);
    if (list)
        list->notes = notesInList(list->id);
    return list;
}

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

bool NotesManager::insertNote(const NoteItem& note) {
    // Checked here as well as by the foreign key, so no note joins a missing list whatever the connection
    // enforces; the transaction keeps the list from going between the check and the insert.
    const auto result = database_.transaction([&]() -> SqlResult {
        sqlite3* db = database_.db();
        if (!listExists(note.listId))
            return std::unexpected(QString("the list is gone"));
        SqliteStatement insert(db, insertNoteSql);
        if (!insert.isPrepared())
            return failure(db);
        bindNewNote(insert, note, NoteTime::seconds(clock_.now()));
        if (insert.step() != SQLITE_DONE)
            return failure(db);
        return {};
    });
    return announced(result.has_value());
}

bool NotesManager::updateNoteContent(const NoteItem& note) {
    SqliteStatement update(database_.db(), updateNoteSql);
    if (!update.isPrepared())
        return false;
    update.bindText(1, note.voiceKey);
    update.bindText(2, note.description);
    update.bindText(3, note.noteText);
    update.bindText(4, note.category);
    update.bindBool(5, note.isBookmarked);
    update.bindReal(6, NoteTime::seconds(clock_.now()));
    update.bindText(7, StoredValue::uuidText(note.id));
    if (update.step() != SQLITE_DONE)
        return false;
    return announced(noteById(note.id).has_value());
}

bool NotesManager::setBookmark(const QUuid& id) {
    const auto note = noteById(id);
    if (!note)
        return false;
    SqliteStatement update(database_.db(), "UPDATE notes SET is_bookmarked = ?, updated_at = ? WHERE id = ?");
    if (!update.isPrepared())
        return false;
    update.bindBool(1, !note->isBookmarked);
    update.bindReal(2, NoteTime::seconds(clock_.now()));
    update.bindText(3, StoredValue::uuidText(id));
    return update.step() == SQLITE_DONE;
}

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
        if (i == destination)
            insertAt = int(rest.size());
        if (sources.contains(i))
            taken.append(notes[i]);
        else
            rest.append(notes[i]);
    }
    if (insertAt < 0)
        insertAt = int(rest.size());
    for (int i = 0; i < taken.size(); ++i)
        rest.insert(insertAt + i, taken[i]);
    return rest;
}

bool NotesManager::reorderNotes(const QList<NoteItem>& shown, const QList<int>& sourceOffsets,
                                int destination) {
    const QList<NoteItem> order = moved(shown, sourceOffsets, destination);
    const auto active = activeList();
    if (!active)
        return false;
    QSet<QUuid> shownIds;
    for (const NoteItem& note : order)
        shownIds.insert(note.id);
    QList<QUuid> ids;
    for (const NoteItem& note : order)
        ids.append(note.id);
    for (const NoteItem& note : active->notes) {
        if (!shownIds.contains(note.id))
            ids.append(note.id);
    }
    const auto result = database_.transaction([&]() -> SqlResult {
        sqlite3* db = database_.db();
        SqliteStatement update(db, "UPDATE notes SET sort_order = ? WHERE id = ?");
        if (!update.isPrepared())
            return failure(db);
        for (int i = 0; i < ids.size(); ++i) {
            update.reset();
            update.bindInt(1, i);
            update.bindText(2, StoredValue::uuidText(ids[i]));
            if (update.step() != SQLITE_DONE)
                return failure(db);
        }
        return {};
    });
    return result.has_value();
}

bool NotesManager::runOnId(const char* sql, const QUuid& id) {
    SqliteStatement statement(database_.db(), sql);
    if (!statement.isPrepared())
        return false;
    statement.bindText(1, StoredValue::uuidText(id));
    return statement.step() == SQLITE_DONE;
}

bool NotesManager::renameList(const NotesList& list) {
    SqliteStatement update(database_.db(), "UPDATE note_lists SET name = ?, updated_at = ? WHERE id = ?");
    if (!update.isPrepared())
        return false;
    update.bindText(1, list.name);
    update.bindReal(2, NoteTime::seconds(clock_.now()));
    update.bindText(3, StoredValue::uuidText(list.id));
    return update.step() == SQLITE_DONE;
}

bool NotesManager::deleteList(const QUuid& id) {
    const auto result = database_.transaction([&]() -> SqlResult {
        if (!runOnId("DELETE FROM notes WHERE list_id = ?", id) ||
            !runOnId("DELETE FROM note_lists WHERE id = ?", id))
            return failure(database_.db());
        return {};
    });
    return announced(result.has_value());
}

bool NotesManager::deleteNote(const QUuid& id) {
    return announced(runOnId("DELETE FROM notes WHERE id = ?", id));
}

// The recognition prompt names the notes' voice keys: it hears of every stored change.
bool NotesManager::announced(bool stored) {
    if (stored)
        NotificationCenter::shared().post(Notifications::notesChanged);
    return stored;
}

void NotesManager::incrementUses(const QString& noteId) {
    if (!database_.db())
        return;
    SqliteStatement update(database_.db(), "UPDATE notes SET uses = uses + 1 WHERE id = ?;");
    if (!update.isPrepared())
        return;
    update.bindText(1, noteId);
    update.step();
}

std::optional<QByteArray> NotesManager::exportJSON() const {
    if (!database_.db())
        return std::nullopt;
    QJsonArray array;
    for (const NotesList& list : allLists()) {
        for (const NoteItem& note : list.notes) {
            array.append(QJsonObject{{"listName", list.name},
                                     {"id", StoredValue::uuidText(note.id)},
                                     {"voiceKey", note.voiceKey},
                                     {"description", note.description},
                                     {"noteText", note.noteText},
                                     {"category", note.category},
                                     {"isBookmarked", note.isBookmarked},
                                     {"createdAt", NoteTime::seconds(note.createdAt)},
                                     {"updatedAt", NoteTime::seconds(note.updatedAt)},
                                     {"sortOrder", note.sortOrder}});
        }
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

namespace {

struct ImportedNote {
    QUuid id;
    QString voiceKey, description, noteText, listName;
    std::optional<QString> category;
    bool bookmarked = false;
};

// Every element read, or none: one that is not a whole note refuses the document, so an import never
// replaces the store with part of a file.
std::optional<QList<ImportedNote>> readImport(const QByteArray& document, const QString& fallbackList) {
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isArray() || parsed.array().isEmpty())
        return std::nullopt;
    QList<ImportedNote> notes;
    QSet<QUuid> seen;
    for (const QJsonValue& value : parsed.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject element = value.toObject();
        const QJsonValue id = element.value("id");
        const QJsonValue voiceKey = element.value("voiceKey");
        const QJsonValue description = element.value("description");
        const QJsonValue noteText = element.value("noteText");
        const QJsonValue category = element.value("category");
        const QJsonValue listName = element.value("listName");
        const QJsonValue bookmarked = element.value("isBookmarked");
        if (!id.isString() || !voiceKey.isString() || !description.isString() || !noteText.isString())
            return std::nullopt;
        const auto optionalOf = [](const QJsonValue& field, bool (QJsonValue::*is)() const) {
            return field.isUndefined() || field.isNull() || (field.*is)();
        };
        if (!optionalOf(category, &QJsonValue::isString) || !optionalOf(listName, &QJsonValue::isString) ||
            !optionalOf(bookmarked, &QJsonValue::isBool))
            return std::nullopt;
        const auto noteId = StoredValue::parseUuid(id.toString());
        // The same note twice would keep one of them and leave the other's list empty.
        if (!noteId || seen.contains(*noteId))
            return std::nullopt;
        seen.insert(*noteId);
        notes.append({.id = *noteId,
                      .voiceKey = voiceKey.toString(),
                      .description = description.toString(),
                      .noteText = noteText.toString(),
                      .listName = listName.isString()   ? listName.toString()
                                  : category.isString() ? category.toString()
                                                        : fallbackList,
                      .category = category.isString() ? std::optional(category.toString()) : std::nullopt,
                      .bookmarked = bookmarked.toBool()});
    }
    return notes;
}

} // namespace

bool NotesManager::importJSON(const QByteArray& document) {
    sqlite3* db = database_.db();
    if (!db)
        return false;
    const std::optional<QList<ImportedNote>> notes =
        readImport(document, QString::fromLatin1(importedListName));
    if (!notes)
        return false;

    const auto result = database_.transaction([&]() -> SqlResult {
        for (const char* clear : {"DELETE FROM notes;", "DELETE FROM note_lists;"}) {
            if (auto cleared = executeSql(db, clear); !cleared)
                return cleared;
        }
        QHash<QString, QUuid> listIds;
        SqliteStatement insert(db, insertNoteSql);
        if (!insert.isPrepared())
            return failure(db);
        const double now = NoteTime::seconds(clock_.now());
        for (const ImportedNote& note : *notes) {
            auto listId = listIds.constFind(note.listName);
            if (listId == listIds.cend()) {
                const auto list = createList(note.listName);
                if (!list)
                    return failure(db);
                listId = listIds.insert(note.listName, list->id);
            }
            insert.reset();
            bindNewNote(insert,
                        NoteItem{.id = note.id,
                                 .listId = *listId,
                                 .voiceKey = note.voiceKey,
                                 .description = note.description,
                                 .noteText = note.noteText,
                                 .category = note.category.value_or(NoteCategories::fallback),
                                 .isBookmarked = note.bookmarked},
                        now);
            if (insert.step() != SQLITE_DONE)
                return failure(db);
        }
        // Tags of the notes the file no longer holds would point at nothing.
        return executeSql(db,
                          "DELETE FROM note_tags WHERE upper(note_id) NOT IN (SELECT upper(id) FROM notes);");
    });
    if (!result)
        return false;
    const QList<NotesList> lists = allLists();
    if (!lists.isEmpty())
        setActiveListId(lists.first().id);
    NotificationCenter::shared().post(Notifications::promptUsed);
    return announced(true);
}

void NotesManager::importLegacyNotes() {
    const QString key = QString::fromLatin1(legacyNotesKey);
    const QByteArray data = defaults_.dataValue(key);
    if (data.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return;
    const auto text = [](const QJsonObject& object, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (const QJsonValue value = object.value(QLatin1String(name));
                value.isString() && !value.toString().trimmed().isEmpty())
                return value.toString().trimmed();
        }
        return QString();
    };
    // Each note's id comes from its old entry and place: a move that was stopped after its notes were
    // stored but before the old list went stores none of them again when it runs once more.
    static const QUuid legacyIds = QUuid::fromString(QLatin1String("6f1c2a7e-3b59-4d0e-9a51-2c8f6b7d4e13"));
    const QJsonArray entries = document.array();
    QList<NoteItem> notes;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject object = entries.at(i).toObject();
        const QString voiceKey = text(object, {"voiceKey", "voice_key"});
        if (voiceKey.isEmpty())
            continue;
        NoteItem note;
        note.id = QUuid::createUuidV5(legacyIds, QByteArray::number(i) + ' ' +
                                                     QJsonDocument(object).toJson(QJsonDocument::Compact));
        note.voiceKey = voiceKey;
        note.noteText = text(object, {"noteText", "note_text", "text"});
        if (note.noteText.isEmpty())
            note.noteText = voiceKey;
        note.category = text(object, {"category"});
        if (note.category.isEmpty())
            note.category = NoteCategories::fallback;
        notes << note;
    }
    // All notes or none, in one statement prepared once: the list for new notes is read once, not per note.
    const auto stored = database_.transaction([&]() -> SqlResult {
        if (notes.isEmpty())
            return {};
        sqlite3* db = database_.db();
        const std::optional<NotesList> list = listForNewNote();
        if (!list)
            return std::unexpected(QString("no list to move the notes into"));
        const QByteArray sql = QByteArray(insertNoteSql) + " ON CONFLICT (id) DO NOTHING";
        SqliteStatement insert(db, sql.constData());
        if (!insert.isPrepared())
            return failure(db);
        const double now = NoteTime::seconds(clock_.now());
        for (NoteItem& note : notes) {
            note.listId = list->id;
            insert.reset();
            bindNewNote(insert, note, now);
            if (insert.step() != SQLITE_DONE)
                return failure(db);
        }
        return {};
    });
    if (!stored) {
        qWarning().noquote()
            << "[NotesManager] The old stored notes were not moved; they stay for the next start:"
            << stored.error();
        return;
    }
    defaults_.remove(key);
    defaults_.sync();
    if (!notes.isEmpty())
        announced(true);
}
