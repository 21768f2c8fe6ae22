#include "tasks/TasksViewModel.h"

#include "cloud/CloudTestFixture.h"
#include "cloud/FutureWait.h"
#include "cloud/OpenAIService.h"
#include "core/StoredValue.h"
#include "storage/DatabaseManager.h"
#include "support/FakeClock.h"
#include "support/SqlProbe.h"
#include "tasks/TasksAPI.h"
#include "tasks/TasksManager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

namespace {

QByteArray screenChatReply(const QString& content) {
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                     {"message", QJsonObject{{"content", content}}}}}}})
        .toJson(QJsonDocument::Compact);
}

class TasksScreenModel : public CloudTestFixture {
protected:
    void SetUp() override {
        chat.setBaseURLResolver([this](ProviderType) { return fakeBaseURL(); });
        ASSERT_TRUE(sql.exec("DELETE FROM task_lists"));
        defaults().remove(TasksManager::activeListKey);
        store = std::make_unique<TasksManager>(services_.database(), defaults(), services_.notifications(),
                                               clock);
        list = store->activeTaskList()->id;
        model = std::make_unique<TasksViewModel>(*store, &api, clock, [this] { ++profileFetches; });
    }

    UserDefaults& defaults() { return services_.defaults(); }
    // Tasks added bottom-up so the first title ends on top.
    void addTasks(const QList<TaskItem>& tasks) {
        for (int i = int(tasks.size()) - 1; i >= 0; --i) {
            TaskItem task = tasks[i];
            task.id = QUuid::createUuid();
            task.listId = list;
            task.createdAt = task.updatedAt = clock.now();
            ASSERT_TRUE(store->addTask(task));
        }
        model->loadLists();
    }
    void tag(const QString& title, const QString& tagName) {
        const QString tagId = QString("T-%1").arg(tagName);
        sql.exec(QString("INSERT OR IGNORE INTO tags VALUES ('%1', '%2', 'ant', 'red', 0, 0)")
                     .arg(StoredValue::uuidText(QUuid::createUuidV5(QUuid(), tagId)), tagName));
        ASSERT_TRUE(sql.exec(QString("INSERT INTO task_tags SELECT t.id, g.id FROM tasks t, tags g "
                                     "WHERE t.title = '%1' AND g.name = '%2'")
                                 .arg(title, tagName)));
    }
    static QStringList titles(const QList<TaskItem>& tasks) {
        QStringList out;
        for (const TaskItem& task : tasks)
            out << task.title;
        return out;
    }
    static TaskItem task(const QString& title, TaskStatus status = TaskStatus::todo, bool bookmarked = false,
                         const QString& description = {}) {
        return TaskItem{.id = QUuid::createUuid(),
                        .title = title,
                        .description = description,
                        .status = status,
                        .isBookmarked = bookmarked};
    }

    FakeClock clock;
    SqlProbe sql{services_.database().db()};
    OpenAIService chat{keychain, UserDefaults::shared(), services_.http()};
    TasksAPI api{chat, keychain, UserDefaults::shared()};
    std::unique_ptr<TasksManager> store;
    std::unique_ptr<TasksViewModel> model;
    QUuid list;
    int profileFetches = 0;
};

TEST_F(TasksScreenModel, FiltersCombineStatusSearchBookmarkAndTag) {
    addTasks({task("Buy Milk"), task("Call", TaskStatus::inProgress, false, "about MILK"),
              task("Report", TaskStatus::done, true), task("Report draft", TaskStatus::done),
              task("two words", TaskStatus::todo, true)});
    tag("Buy Milk", "Idea");
    tag("Report", "Idea");
    tag("Report", "Bug");
    model->loadTasks();
    struct Case {
        int tab;
        QString search;
        bool bookmarked;
        QString tag;
        QStringList shown;
    };
    const Case cases[] = {
        {0, "", false, "all", {"Buy Milk", "Call", "Report", "Report draft", "two words"}},
        {1, "", false, "all", {"Buy Milk", "two words"}},
        {2, "", false, "all", {"Report", "Report draft"}},
        {3, "", false, "all", {"Buy Milk", "Call", "Report", "Report draft", "two words"}},
        {0, "milk", false, "all", {"Buy Milk", "Call"}},
        {0, " ", false, "all", {"Buy Milk", "Call", "Report draft", "two words"}},
        {2, "rep", true, "all", {"Report"}},
        {0, "", false, "Idea", {"Buy Milk", "Report"}},
        {0, "", false, "idea", {}},
        {0, "", true, "bookmarked", {"Report", "two words"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QString("%1 '%2' %3 %4").arg(c.tab).arg(c.search).arg(c.bookmarked).arg(c.tag).toStdString());
        model->setSelectedStatusTab(c.tab);
        model->setSearchText(c.search);
        model->setShowBookmarked(c.bookmarked);
        model->setSelectedTag(c.tag);
        EXPECT_EQ(titles(model->displayedTasks()), c.shown);
    }

    // Counts ignore search and status; the bookmark filter narrows them. None of it asks the database.
    int statements = 0;
    const auto countStatement = [](unsigned, void* count, void*, void*) -> int {
        ++*static_cast<int*>(count);
        return 0;
    };
    sqlite3_trace_v2(sql.handle(), SQLITE_TRACE_STMT, countStatement, &statements);
    model->setSearchText("zzz");
    model->setSelectedStatusTab(2);
    model->setShowBookmarked(false);
    EXPECT_EQ(model->tagTaskCount("Idea"), 2);
    EXPECT_EQ(model->visibleTaskCount(), 5);
    model->setShowBookmarked(true);
    EXPECT_EQ(model->tagTaskCount("Idea"), 1);
    EXPECT_EQ(model->visibleTaskCount(), 2);
    for (int i = 0; i < 50; ++i)
        model->displayedTasks();
    sqlite3_trace_v2(sql.handle(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 0);
}

TEST_F(TasksScreenModel, AddingMarksTheTaskAndScrollsForItsTimeOnlyWithAnActiveList) {
    ASSERT_TRUE(model->addTask(task("first")));
    const QUuid added = model->tasks().first().id;
    EXPECT_EQ(model->lastAddedTaskId(), added);
    EXPECT_TRUE(model->scrollToTop());
    clock.advance(500);
    EXPECT_FALSE(model->scrollToTop());
    EXPECT_EQ(model->lastAddedTaskId(), added);
    clock.advance(500);
    EXPECT_FALSE(model->lastAddedTaskId().has_value());

    ASSERT_TRUE(model->addTask(task("second")));
    EXPECT_EQ(titles(model->tasks()), (QStringList{"second", "first"}));
    clock.advance(TasksViewModel::highlightMs);

    defaults().setValue(TasksManager::activeListKey, StoredValue::uuidText(QUuid::createUuid()));
    store->loadData();
    model->loadLists();
    EXPECT_FALSE(model->activeTaskList().has_value());
    EXPECT_FALSE(model->addTask(task("nowhere")));
    EXPECT_FALSE(model->scrollToTop());
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM tasks"), "2");
}

TEST_F(TasksScreenModel, EditsKeepTheirPlaceAndDragsUnderAFilterMoveOnlyTheShownTasks) {
    addTasks({task("a"), task("b", TaskStatus::done), task("c"), task("d", TaskStatus::done), task("e")});
    TaskItem edited = model->tasks()[1];
    const QDateTime created = edited.createdAt;
    clock.advance(5000);
    edited.title = "b renamed";
    edited.sortOrder = 0; // the editor hands over what it has, never the stored place
    edited.createdAt = clock.now();
    ASSERT_TRUE(model->saveEditedTask(edited));
    EXPECT_EQ(titles(model->tasks()), (QStringList{"a", "b renamed", "c", "d", "e"}));
    EXPECT_EQ(model->tasks()[1].createdAt, created);

    model->setSelectedStatusTab(1); // a, c, e shown; b, d hidden
    ASSERT_TRUE(model->moveDisplayedTasks({2}, 0));
    EXPECT_EQ(titles(model->tasks()), (QStringList{"e", "b renamed", "a", "d", "c"}));
    EXPECT_EQ(model->fullListIndex(model->displayedTasks().last().id), 4);
}

TEST_F(TasksScreenModel, CopyAllWritesTheDisplayedTasksNumberedFromOne) {
    addTasks({task("Plan", TaskStatus::inProgress, true, "line one\nline two"),
              task("Hidden", TaskStatus::done), task("Ship")});
    model->setSelectedStatusTab(0);
    model->setSearchText("p");
    EXPECT_EQ(model->copyAllText(),
              QString("1. Plan \u2605 [In Progress]\n\n    line one\nline two\n\n2. Ship  [To Do]"));
}

TEST_F(TasksScreenModel, DeletingTheActiveListMakesTheNewestRemainingOneActive) {
    ASSERT_TRUE(model->createList("Second"));
    EXPECT_EQ(model->activeTaskList()->name, "Second");
    ASSERT_TRUE(model->deleteList(model->activeTaskList()));
    EXPECT_EQ(model->activeTaskList()->name, "Default");
    model->listToRename = model->activeTaskList();
    model->newListName = "";
    ASSERT_TRUE(model->renameList());
    EXPECT_EQ(model->activeTaskList()->name, "");
    EXPECT_FALSE(model->deleteList());
}

TEST_F(TasksScreenModel, AGeneratedListIsStoredWholeOrNotAtAll) {
    setKey(ProviderType::openAI, "key");
    const QString reply = R"([{"title":"A","description":"a"},{"title":"B","description":"b"},)"
                          R"({"title":"C","description":"c"}])";
    server.enqueue(FakeHttpReply::json(200, screenChatReply("the spec")));
    server.enqueue(FakeHttpReply::json(200, screenChatReply(reply)));
    auto good = waitFor(model->addTaskListWithAI("Timer", "a timer app"));
    ASSERT_TRUE(good.has_value()) << good.error().toStdString();
    ASSERT_EQ(model->activeTaskList()->name, "Timer");
    EXPECT_EQ(model->activeTaskList()->originalPrompt, "a timer app");
    EXPECT_EQ(model->activeTaskList()->specification, "the spec");
    EXPECT_EQ(titles(model->tasks()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(model->tasks().last().sortOrder, 2);
    EXPECT_EQ(profileFetches, 1);

    const QString listsBefore = sql.value("SELECT COUNT(*) FROM task_lists");
    server.enqueue(FakeHttpReply::json(200, screenChatReply("spec")));
    server.enqueue(FakeHttpReply::json(200, screenChatReply("not json")));
    const auto malformed = waitFor(model->addTaskListWithAI("Bad", "x"));
    ASSERT_FALSE(malformed.has_value());
    EXPECT_FALSE(malformed.error().isEmpty());

    ASSERT_TRUE(
        sql.exec("CREATE TRIGGER refuse BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'full'); END"));
    server.enqueue(FakeHttpReply::json(200, screenChatReply("spec")));
    server.enqueue(FakeHttpReply::json(200, screenChatReply(reply)));
    const auto unstored = waitFor(model->addTaskListWithAI("Unstored", "x"));
    ASSERT_FALSE(unstored.has_value());
    EXPECT_EQ(unstored.error(), TasksViewModel::storeFailedMessage);
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM task_lists"), listsBefore);
    EXPECT_EQ(model->activeTaskList()->name, "Timer");
    EXPECT_EQ(profileFetches, 1);
}

TEST_F(TasksScreenModel, FollowsStoreChangesWithOneReloadLater) {
    int changes = 0;
    QObject::connect(model.get(), &TasksViewModel::changed, [&] { ++changes; });
    TaskItem direct = task("direct");
    direct.id = QUuid::createUuid();
    direct.listId = list;
    ASSERT_TRUE(store->addTask(direct));
    ASSERT_TRUE(store->toggleBookmark(direct.id));
    EXPECT_TRUE(model->tasks().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(model->tasks()), QStringList{"direct"});
    EXPECT_EQ(changes, 1);
}

} // namespace
