#include "tasks/TasksFixture.h"

#include "support/Mutations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class TasksTransfer : public TasksFixture {
protected:
    static QByteArray document(const QJsonArray& array) { return QJsonDocument(array).toJson(); }
    static QJsonObject record(const QString& list, const QString& title, const QJsonObject& extra = {}) {
        QJsonObject object{{"listName", list}, {"title", title}, {"description", "about " + title}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            object.insert(it.key(), it.value());
        return object;
    }
    // "list|title|description|status|sort_order" of every task.
    QStringList stored() {
        return sql.rows(
            "SELECT l.name || '|' || t.title || '|' || t.description || '|' || t.status || '|' || "
            "t.sort_order FROM tasks t JOIN task_lists l ON l.id = t.list_id ORDER BY t.rowid");
    }
};

TEST_F(TasksTransfer, ImportReplacesEverythingGroupedByListInDocumentOrderWithTheOldTags) {
    const QUuid old = addList("Old");
    const QUuid gone = addTaskRow(old, "gone", 0);
    ASSERT_TRUE(sql.exec(QString("INSERT INTO task_tags VALUES ('%1', 'T1')").arg(idText(gone))));
    make();
    QJsonObject extra = record("B", "b1", {{"status", "Done"}});
    ASSERT_TRUE(store->importSimpleTasks(document({record("A", "a1"), extra, record("A", "a2")})));
    EXPECT_EQ(stored(),
              (QStringList{"A|a1|about a1|To Do|0", "A|a2|about a2|To Do|0", "B|b1|about b1|To Do|0"}));
    EXPECT_EQ(sql.rows("SELECT name FROM task_lists ORDER BY rowid"), (QStringList{"A", "B"}));
    EXPECT_EQ(store->activeTaskList()->id, store->taskLists().first().id);
    EXPECT_EQ(activeKey(), idText(store->taskLists().first().id));
    EXPECT_EQ(reported.last(), (TasksManager::TaskCounts{3, 0}));
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_tags"), "0");
}

TEST_F(TasksTransfer, AnyDocumentThatIsNotWholeTasksChangesNoStoredByte) {
    const QUuid list = addList("Kept");
    const QUuid stays = addTaskRow(list, "stays", 0);
    ASSERT_TRUE(sql.exec(QString("INSERT INTO task_tags VALUES ('%1', 'T1')").arg(idText(stays))));
    make();
    const QStringList tables{"tasks", "task_lists", "task_tags"};
    const QStringList before = sql.snapshot(tables);
    const QString key = activeKey();
    QJsonObject noDescription = record("A", "x");
    noDescription.remove("description");
    const QByteArray valid = document({record("A", "ok"), record("B", "ok")});
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray("{}"), QByteArray("[]"), QByteArray("{\"listName\": \"A\"}"),
          valid.left(valid.size() / 2), document({record("A", "ok"), noDescription}),
          document({record("A", "ok"), record("A", "t", {{"title", 5}})}),
          document({record("A", "ok"), "text"})}) {
        EXPECT_FALSE(store->importSimpleTasks(bad)) << bad.constData();
        EXPECT_EQ(sql.snapshot(tables), before) << bad.constData();
    }
    EXPECT_EQ(activeKey(), key);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(TasksTransfer, MutatedDocumentsAreRefusedUntouchedOrAppliedWhole) {
    addTaskRow(addList("Kept"), "stays", 0);
    make();
    const QByteArray valid = document({record("A", "one"), record("B", "two"), record("A", "three")});
    Mutations::expectRefusedOrWhole(
        sql, {"tasks", "task_lists", "task_tags"}, "SELECT COUNT(*) FROM tasks", valid,
        [&](const QByteArray& variant) { return store->importSimpleTasks(variant); });
}

TEST_F(TasksTransfer, ExportWritesListsNewestFirstAndSurvivesARoundTrip) {
    const QUuid older = addList("Older", "2026-01-01 10:00:00");
    const QUuid newer = addList("Newer", "2026-01-05 10:00:00");
    addTaskRow(older, "o", 0, "Done");
    addTaskRow(newer, "second", 1);
    addTaskRow(newer, "first", 0);
    make();
    const auto exported = store->exportSimpleTasks();
    ASSERT_TRUE(exported.has_value());
    EXPECT_TRUE(exported->contains('\n')); // pretty-printed
    const QJsonArray array = QJsonDocument::fromJson(*exported).array();
    ASSERT_EQ(array.size(), 3);
    QStringList records;
    for (const QJsonValue& value : array) {
        EXPECT_EQ(value.toObject().keys(), (QStringList{"description", "listName", "title"}));
        records << value["listName"].toString() + "/" + value["title"].toString() + "/" +
                       value["description"].toString();
    }
    EXPECT_EQ(records,
              (QStringList{"Newer/first/about first", "Newer/second/about second", "Older/o/about o"}));

    ASSERT_TRUE(store->importSimpleTasks(*exported));
    EXPECT_EQ(store->exportSimpleTasks()->size(), exported->size());
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM tasks WHERE status = 'Done'"), "0");

    EXPECT_FALSE(store->importSimpleTasks("[]"));
    EXPECT_EQ(QJsonDocument::fromJson(*store->exportSimpleTasks()).array().size(), 3);
}

} // namespace
