#pragma once

// The note statements that both halves of NotesManager run: its changes and its imports.

#include "core/StoredValue.h"
#include "notes/NoteItem.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

#include <sqlite3.h>

namespace NoteStatements {

inline constexpr const char* insertNoteSql =
    "    INSERT INTO notes (\n"
    "        id, list_id, voice_key, description, note_text,\n"
    "        category, is_bookmarked, created_at, updated_at, sort_order, uses\n"
    "    )\n"
    "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

inline SqlResult failure(sqlite3* db) {
    return std::unexpected(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString("the database is not open"));
}

// A new note's values for insertNoteSql: both times now, sort order 0, no uses.
inline void bindNewNote(SqliteStatement& insert, const NoteItem& note, double now) {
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

} // namespace NoteStatements
