#pragma once

#include "storage/DatabaseManager.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

struct sqlite3;

// One change of the schema. The database's PRAGMA user_version counts the steps already applied: a
// database at version N runs steps N+1... in list order, each in one transaction together with its
// version bump, so a step is either wholly applied and counted or not at all.
struct SchemaStep {
    QString name;
    std::function<SqlResult(sqlite3*)> apply;
};

// A step made of plain statements, run in order.
SchemaStep sqlStep(const QString& name, std::initializer_list<const char*> statements);

// The program's schema steps in order. A new subsystem appends its own step at the end of the list in
// SchemaSteps.cpp, one line; a step once released is never edited or reordered.
std::span<const SchemaStep> schemaSteps();

// Runs the steps the database has not seen yet; stops at the first failure, leaving the steps before it
// applied. A database of a newer version than the list is left as it is.
SqlResult applySchemaSteps(DatabaseManager& database, std::span<const SchemaStep> steps);

// Runs one statement and reports its failure with SQLite's message.
SqlResult executeSql(sqlite3* db, const char* sql);

// Adds a column unless the table already has it, for schemas that grew after their table was first made.
SqlResult addColumnIfMissing(sqlite3* db, const QString& table, const QString& column,
                             const QString& definition);

// The one settings row (id 1) that the settings, model and recordings stores update; made by the first
// save of any of them.
SqlResult ensureSettingsRow(sqlite3* db);
