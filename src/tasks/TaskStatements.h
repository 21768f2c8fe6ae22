/*
 * Holds the SQL texts for task lists and tasks, with small functions that bind values to them and
 * run them. Each write prepares its statement, binds the values in placeholder order and ends in
 * finish, which turns the outcome into a result or the database's error text. Reading goes row by
 * row through forEachTaskRow, with usableTaskId deciding which rows count as tasks. No function
 * here opens a transaction, so a caller that needs several writes to succeed together must group
 * them itself.
 */
#pragma once

// The task statements that both halves of TasksManager run: its changes and its import.

#include "core/RawValue.h"
#include "core/StoredValue.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"
#include "tasks/TasksManager.h"

#include <sqlite3.h>

namespace TaskStatements {

// Newest list first; lists with the same creation text fall back to rowid, so the later inserted
// one still comes first.
inline constexpr const char* selectListsSql =
    "SELECT id, name, created_at, updated_at, original_prompt, specification "
    "FROM task_lists ORDER BY created_at DESC, rowid DESC;";
// With SELECT * the column positions follow the table definition, and usableTaskId reads by
// position. Reordering the table's columns would break it.
inline constexpr const char* selectTasksSql =
    "SELECT * FROM tasks WHERE list_id = ? ORDER BY sort_order ASC;";
inline constexpr const char* selectAllTasksSql = "SELECT * FROM tasks;";
inline constexpr const char* insertListSql =
    "INSERT INTO task_lists (id, name, created_at, updated_at, original_prompt, "
    "specification) VALUES (?, ?, ?, ?, ?, ?);";
// The creation date is left out, so an update cannot change it.
inline constexpr const char* updateListSql =
    "UPDATE task_lists SET name = ?, updated_at = ?, original_prompt = ?, specification = ? WHERE id = ?;";
inline constexpr const char* insertTaskSql =
    "INSERT INTO tasks (id, list_id, title, description, status, is_bookmarked, sort_order, created_at, "
    "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";
// Leaves list_id and created_at untouched: a changed listId in the task is not written.
inline constexpr const char* updateTaskSql =
    "UPDATE tasks SET title = ?, description = ?, status = ?, is_bookmarked = ?, "
    "sort_order = ?, updated_at = ? WHERE id = ?;";

// SQLite keeps only the message of the latest call on the connection, so this must run right after
// the failing call.
inline SqlResult failure(sqlite3* db) {
    return std::unexpected(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString("the database is not open"));
}

// One write that must complete; a statement that changes no row counts as done.
inline SqlResult finish(sqlite3* db, SqliteStatement& statement) {
    // A statement that returns a row also counts as failed here, so this suits only writes that
    // return none.
    if (!statement.isPrepared() || statement.step() != SQLITE_DONE)
        return failure(db);
    return {};
}

// Placeholders count from 1 and must match the column order in insertListSql; a missing prompt or
// specification is bound as an optional.
inline SqlResult insertList(sqlite3* db, const TaskList& list) {
    SqliteStatement insert(db, insertListSql);
    insert.bindText(1, StoredValue::uuidText(list.id));
    insert.bindText(2, list.name);
    insert.bindText(3, TasksManager::dateText(list.createdAt));
    insert.bindText(4, TasksManager::dateText(list.updatedAt));
    insert.bindOptionalText(5, list.originalPrompt);
    insert.bindOptionalText(6, list.specification);
    return finish(db, insert);
}

inline SqlResult insertTask(sqlite3* db, const TaskItem& task) {
    SqliteStatement insert(db, insertTaskSql);
    insert.bindText(1, StoredValue::uuidText(task.id));
    insert.bindText(2, StoredValue::uuidText(task.listId));
    insert.bindText(3, task.title);
    insert.bindText(4, task.description);
    insert.bindText(5, toRawValue(task.status));
    insert.bindBool(6, task.isBookmarked);
    insert.bindInt(7, task.sortOrder);
    insert.bindText(8, TasksManager::dateText(task.createdAt));
    insert.bindText(9, TasksManager::dateText(task.updatedAt));
    return finish(db, insert);
}

// The id comes last because its placeholder stands in the WHERE clause. An id that matches no row
// still gives success.
inline SqlResult updateTask(sqlite3* db, const TaskItem& task) {
    SqliteStatement update(db, updateTaskSql);
    update.bindText(1, task.title);
    update.bindText(2, task.description);
    update.bindText(3, toRawValue(task.status));
    update.bindBool(4, task.isBookmarked);
    update.bindInt(5, task.sortOrder);
    update.bindText(6, TasksManager::dateText(task.updatedAt));
    update.bindText(7, StoredValue::uuidText(task.id));
    return finish(db, update);
}

// For statements whose single placeholder is an id, such as a delete by id.
inline SqlResult runOnId(sqlite3* db, const char* sql, const QUuid& id) {
    SqliteStatement statement(db, sql);
    statement.bindText(1, StoredValue::uuidText(id));
    return finish(db, statement);
}

// A NULL column and an unknown status text both give nullopt, so callers cannot tell them apart.
inline std::optional<TaskStatus> statusFrom(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    return fromRawValue<TaskStatus>(*text);
}

// The id of a row that reads as a task (see taskFromRow); every other row is skipped by all readers alike.
inline std::optional<QUuid> usableTaskId(const SqliteStatement& row) {
    // Needs valid ids in columns 0 and 1, a title in 2, a known status in 4 and dates in 7 and 8.
    // The dates are only tested for NULL, not parsed. A NULL in 3, 5 or 6 does not rule the row
    // out.
    const auto id = StoredValue::parseUuid(row.textOr(0, {}));
    if (!id || !StoredValue::parseUuid(row.textOr(1, {})) || row.isNull(2) || !statusFrom(row.text(4)) ||
        row.isNull(7) || row.isNull(8))
        return std::nullopt;
    return id;
}

// Calls visit with each row of a list's tasks, in stored order.
template <typename Visit> inline void forEachTaskRow(sqlite3* db, const QUuid& listId, Visit visit) {
    SqliteStatement query(db, selectTasksSql);
    if (!query.isPrepared())
        return;
    // The visitor gets the query as const: it can read the current row but not step on, and values
    // it needs later must be copied out. Any step result other than a row ends the walk without a
    // report.
    query.bindText(1, StoredValue::uuidText(listId));
    while (query.step() == SQLITE_ROW)
        visit(std::as_const(query));
}

} // namespace TaskStatements
