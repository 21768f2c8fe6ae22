/*
 * Lets a test seed task lists and tasks as plain SQL rows, build a manager over them and check the
 * outcome in the database. The SQL helpers go around the manager, so they show what was really
 * stored. Seed rows first, then call make(), because store is null until then.
 */
#pragma once

#include "core/StoredValue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "support/FakeClock.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "tasks/TasksManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// A task store on the test's own database with a clock that moves only when told. The store is made by the
// test (make()), so fixture rows can be written first; it records what it hands to the statistics.
class TasksFixture : public ::testing::Test {
protected:
    // Declared first because sql takes its database handle from here, and destroyed after store,
    // which is built on its services.
    TestServices services_{AppServices::Layer::storage};
    FakeClock clock;
    SqlProbe sql{services_.database().db()};
    std::unique_ptr<TasksManager> store;
    // One entry per call of the sink, oldest first; make() does not clear it.
    QList<TasksManager::TaskCounts> reported;

    // The sink is attached after construction, so counts reported from the constructor would not
    // be recorded. A second call replaces the store and leaves earlier references dangling.
    TasksManager& make() {
        store = std::make_unique<TasksManager>(services_.database(), services_.defaults(),
                                               services_.notifications(), clock);
        store->setStatisticsSink([this](int total, int done) { reported.append({total, done}); });
        return *store;
    }

    UserDefaults& defaults() { return services_.defaults(); }
    QString activeKey() { return defaults().stringValue(TasksManager::activeListKey); }
    static QString idText(const QUuid& id) { return StoredValue::uuidText(id); }

    QUuid addList(const QString& name, const QString& createdAt = "2026-01-01 10:00:00") {
        const QUuid id = QUuid::createUuid();
        // %3 appears twice, so both timestamps start out equal.
        EXPECT_TRUE(sql.exec(QString("INSERT INTO task_lists VALUES ('%1', '%2', '%3', '%3', NULL, NULL)")
                                 .arg(idText(id), name, createdAt)));
        return id;
    }
    QUuid addTaskRow(const QUuid& listId, const QString& title, int sortOrder,
                     const QString& status = "To Do", const QString& updatedAt = "2026-01-02 08:00:00") {
        const QUuid id = QUuid::createUuid();
        // The first arg() fills %1 to %4 at once, then the next two fill %5 and %6. A title "A"
        // also gives the description "about A".
        EXPECT_TRUE(sql.exec(QString("INSERT INTO tasks VALUES ('%1', '%2', '%3', 'about %3', '%4', 0, %5, "
                                     "'2026-01-02 08:00:00', '%6')")
                                 .arg(idText(id), idText(listId), title, status)
                                 .arg(sortOrder)
                                 .arg(updatedAt)));
        return id;
    }
    // Only builds the value; nothing is written until the test hands it to the store.
    TaskItem newTask(const QUuid& listId, const QString& title, int sortOrder = 0) {
        return TaskItem{.id = QUuid::createUuid(),
                        .title = title,
                        .createdAt = clock.now(),
                        .updatedAt = clock.now(),
                        .listId = listId,
                        .sortOrder = sortOrder};
    }
    // "title:sort_order" of a list's rows, top first.
    QStringList orderOf(const QUuid& listId) {
        // Sorting by title as well keeps the result stable when two rows share a sort_order, for
        // example "A:0", "B:0".
        return sql.rows(QString("SELECT title || ':' || sort_order FROM tasks WHERE list_id = '%1' "
                                "ORDER BY sort_order, title")
                            .arg(idText(listId)));
    }
    static QStringList titlesOf(const QList<TaskItem>& tasks) {
        QStringList titles;
        for (const TaskItem& task : tasks)
            titles << task.title;
        return titles;
    }
    static QStringList namesOf(const QList<TaskList>& lists) {
        QStringList names;
        for (const TaskList& list : lists)
            names << list.name;
        return names;
    }
};
