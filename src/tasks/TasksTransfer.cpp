/*
 * Turns the stored lists into one flat array of records and rebuilds the store from such an array.
 * The export repeats the list name in each record, and the import groups the records by that name
 * again. The import checks the whole document before it opens the transaction that clears and
 * refills both tables. Only after that succeeds does it reload the lists, choose an active one and
 * announce the change.
 */
#include "tasks/TasksManager.h"

#include "platform/Clock.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "tags/TagsManager.h"
#include "tasks/TaskStatements.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// TasksManager's export and import: the plain JSON file of every list's tasks.

std::optional<QByteArray> TasksManager::exportSimpleTasks() const {
    QJsonArray records;
    // A list without tasks yields no record, so it does not come back on import.
    for (const TaskList& list : loadTaskLists()) {
        for (const TaskItem& task : list.tasks)
            records.append(QJsonObject{
                {"listName", list.name}, {"title", task.title}, {"description", task.description}});
    }
    return QJsonDocument(records).toJson(QJsonDocument::Indented);
}

bool TasksManager::importSimpleTasks(const QByteArray& document) {
    struct Record {
        QString title;
        QString description;
    };
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    // A document without a task would empty every list, as a mistaken file must not.
    if (error.error != QJsonParseError::NoError || !parsed.isArray() || parsed.array().isEmpty())
        return false;
    // The hash has no order of its own, so this list keeps it: records for A, B, A give the names
    // A, B, with two tasks under A.
    QList<QString> names; // in order of first appearance
    QHash<QString, QList<Record>> groups;
    for (const QJsonValue& value : parsed.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue listName = object.value("listName");
        const QJsonValue title = object.value("title");
        const QJsonValue description = object.value("description");
        // One bad record refuses the whole document while the store is still untouched. An empty
        // string passes, a missing field does not.
        if (!value.isObject() || !listName.isString() || !title.isString() || !description.isString())
            return false;
        if (!groups.contains(listName.toString()))
            names.append(listName.toString());
        groups[listName.toString()].append({title.toString(), description.toString()});
    }
    const QDateTime now = clock_.now();
    const auto replaced = database_.transaction([&]() -> SqlResult {
        sqlite3* db = database_.db();
        // The replaced tasks' tags go with them.
        if (auto done = TagsManager::removeAllTaskLinks(db); !done)
            return done;
        for (const char* clear : {"DELETE FROM tasks;", "DELETE FROM task_lists;"}) {
            if (auto done = executeSql(db, clear); !done)
                return done;
        }
        for (const QString& name : names) {
            const TaskList list{.id = QUuid::createUuid(), .name = name, .createdAt = now, .updatedAt = now};
            if (auto done = TaskStatements::insertList(db, list); !done)
                return done;
            for (const Record& record : groups.value(name)) {
                const TaskItem task{.id = QUuid::createUuid(),
                                    .title = record.title,
                                    .description = record.description,
                                    .createdAt = now,
                                    .updatedAt = now,
                                    .listId = list.id};
                if (auto done = TaskStatements::insertTask(db, task); !done)
                    return done;
            }
        }
        return {};
    });
    if (!replaced)
        return false;
    const QList<TaskList> lists = reloadTaskLists();
    // Every list was stored under a new id, so the earlier active id no longer names one of them.
    if (!lists.isEmpty())
        setActiveListId(lists.first().id);
    refreshStatistics();
    notifyChanged();
    return true;
}
