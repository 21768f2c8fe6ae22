/*
 * Writes the stored notes out as JSON and brings notes in, from such a document or from the old
 * list kept in the user defaults. Both imports read and check their input into memory first, then
 * write inside one database transaction, and change stored settings or announce the result only
 * after it has succeeded. They treat existing data differently: the document replaces the whole
 * store, while the old list is added to it. Ids decide what counts as the same note, in a document
 * as well as in a repeated move.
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
#include "storage/SqliteStatement.h"
#include "tags/TagsManager.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <sqlite3.h>

// NotesManager's export and imports: the JSON file of every note, and the move of the old stored list.

std::optional<QByteArray> NotesManager::exportJSON() const {
    // Without an open database the answer is nothing, which a caller can tell from the empty array
    // of a store without notes.
    if (!database_.db())
        return std::nullopt;
    // Lists appear only through the listName of their notes, so a list without notes leaves no
    // trace in the document.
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

// A note as read from a document, before any list has an id: the list is known by name only. The
// category stays optional here and gets its fallback when the note is written.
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
    // An empty array is refused too; accepted, it would clear the whole store and put nothing
    // back.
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
        // A missing key reads as undefined, which is not a string, so these four fields must be
        // present. Empty strings pass.
        if (!id.isString() || !voiceKey.isString() || !description.isString() || !noteText.isString())
            return std::nullopt;
        // Optional fields may be absent or null, but a value of another type refuses the document:
        // "isBookmarked": 1 is an error, not true.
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
        // Without a listName the category names the list: a note of category "Work" goes into a
        // list "Work", and one with neither into the fallback list. The times and sort order that
        // exportJSON writes are not read. An absent or null isBookmarked gives false.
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
    // Read completely before the transaction begins, so a refused document has not touched a row.
    const std::optional<QList<ImportedNote>> notes =
        readImport(document, QString::fromLatin1(importedListName));
    if (!notes)
        return false;

    const auto result = database_.transaction([&]() -> SqlResult {
        // Notes go before lists, so no remaining note names a list already deleted.
        for (const char* clear : {"DELETE FROM notes;", "DELETE FROM note_lists;"}) {
            if (auto cleared = executeSql(db, clear); !cleared)
                return cleared;
        }
        // One list is made for each distinct name, at its first note. Two stored lists both called
        // "Work" therefore come back from an export as one.
        QHash<QString, QUuid> listIds;
        SqliteStatement insert(db, NoteStatements::insertNoteSql);
        if (!insert.isPrepared())
            return NoteStatements::failure(db);
        // Taken once, so all notes of one import carry the same time.
        const double now = NoteTime::seconds(clock_.now());
        for (const ImportedNote& note : *notes) {
            auto listId = listIds.constFind(note.listName);
            if (listId == listIds.cend()) {
                const auto list = createList(note.listName);
                if (!list)
                    return NoteStatements::failure(db);
                listId = listIds.insert(note.listName, list->id);
            }
            // SQLite rejects new bindings on a statement that has been stepped and not reset.
            insert.reset();
            NoteStatements::bindNewNote(insert,
                                        NoteItem{.id = note.id,
                                                 .listId = *listId,
                                                 .voiceKey = note.voiceKey,
                                                 .description = note.description,
                                                 .noteText = note.noteText,
                                                 .category = note.category.value_or(NoteCategories::fallback),
                                                 .isBookmarked = note.bookmarked},
                                        now);
            if (insert.step() != SQLITE_DONE)
                return NoteStatements::failure(db);
        }
        // Tags of the notes the file no longer holds would point at nothing.
        return TagsManager::removeLinksOfMissingNotes(db);
    });
    if (!result)
        return false;
    // The stored key may still name a list deleted above, and activeList gives nothing for such a
    // key. It is replaced before the post below, because the notes screen reads the key again when
    // it hears that notification.
    const QList<NotesList> lists = allLists();
    if (!lists.isEmpty())
        setActiveListId(lists.first().id);
    NotificationCenter::shared().post(Notifications::promptUsed);
    return announced({}).has_value();
}

void NotesManager::importLegacyNotes() {
    const QString key = QString::fromLatin1(legacyNotesKey);
    const QByteArray data = defaults_.dataValue(key);
    // Nothing stored, or a list moved at an earlier start: there is nothing to do.
    if (data.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return;
    // Gives the first of the names that holds a non-blank string, trimmed. With voiceKey "  " and
    // voice_key " hello " the result is "hello"; with no match it is empty.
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
        // An element that is no object becomes an empty one, so it has no voice key and is skipped
        // below.
        const QJsonObject object = entries.at(i).toObject();
        const QString voiceKey = text(object, {"voiceKey", "voice_key"});
        if (voiceKey.isEmpty())
            continue;
        // Voice key, text and category are all that is taken from the old entry.
        NoteItem note;
        // The place counts skipped entries as well. Two equal entries at places 0 and 1 are hashed
        // with "0 " and "1 " in front and get different ids. Changing this format would make a
        // repeated move store its notes again.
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
        // With no usable entry the move still succeeds, so the old list is removed below. Asking
        // for a list first could create one for nothing.
        if (notes.isEmpty())
            return {};
        sqlite3* db = database_.db();
        const std::optional<NotesList> list = listForNewNote();
        if (!list)
            return std::unexpected(QString("no list to move the notes into"));
        // The clause is appended to the shared statement, which must therefore not end in a
        // semicolon. A row that already exists is skipped and the step still reports done, so a
        // repeated move passes.
        const QByteArray sql = QByteArray(NoteStatements::insertNoteSql) + " ON CONFLICT (id) DO NOTHING";
        SqliteStatement insert(db, sql.constData());
        if (!insert.isPrepared())
            return NoteStatements::failure(db);
        const double now = NoteTime::seconds(clock_.now());
        for (NoteItem& note : notes) {
            note.listId = list->id;
            insert.reset();
            NoteStatements::bindNewNote(insert, note, now);
            if (insert.step() != SQLITE_DONE)
                return NoteStatements::failure(db);
        }
        return {};
    });
    if (!stored) {
        qWarning().noquote()
            << "[NotesManager] The old stored notes were not moved; they stay for the next start:"
            << stored.error();
        return;
    }
    // Removed only after the commit: a stop in between repeats a harmless move, while the reverse
    // order could lose the notes.
    defaults_.remove(key);
    defaults_.sync();
    if (!notes.isEmpty())
        announced({});
}
