/*
 * Works the tasks screen and its dialogs through their widgets and checks the outcome there, in
 * the view model and, with SQL, in the stored rows. The fixture gives each test its own services,
 * view and fake clock; the clock is moved by hand, while queued Qt work needs the event loop to
 * run. Tests with a generator put a fake HTTP server behind it and build a new view over that
 * environment. The server's answers are delayed, so that a test can act while a request is under
 * way.
 */
#include "tasks/views/TasksView.h"

#include "cloud/OpenAIService.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"
#include "storage/DatabaseManager.h"
#include "support/AccessibleControls.h"
#include "support/FakeClock.h"
#include "support/FakeHttpServer.h"
#include "support/FakePasteboard.h"
#include "support/PointerDrag.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "tags/TagsManager.h"
#include "tasks/TasksAPI.h"
#include "tasks/TasksManager.h"
#include "tasks/TasksViewModel.h"
#include "tasks/views/TaskEditorSlideInView.h"
#include "tasks/views/TaskItemView.h"
#include "tasks/views/TaskListDialogs.h"
#include "ui/AccessibleRadioButtons.h"
#include "ui/AppTextEditor.h"
#include "ui/AppTextField.h"
#include "ui/ReorderableRowList.h"
#include "ui/StyledButton.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Members are destroyed from the last to the first, so view goes before the generator, the clock
// and the services that its environment names. Keep view at the end when adding members.
class TasksScreen : public ::testing::Test {
protected:
    void SetUp() override {
        services_.tags().ensureDefaultTags();
        view = std::make_unique<TasksView>(environment());
        view->resize(1000, 700);
    }

    TasksEnvironment environment() {
        return TasksEnvironment{.tasks = services_.tasks(),
                                .generator = &services_.tasksAPI(),
                                .tags = services_.tags(),
                                .defaults = services_.defaults(),
                                .pasteboard = services_.pasteboard(),
                                .clock = clock,
                                .openProviderSettings = {},
                                .afterGeneration = {}};
    }
    // The environment with a generator that asks server, behind a verified OpenAI key.
    TasksEnvironment environmentWithAI(FakeHttpServer& server) {
        chat.emplace(services_.keychain(), services_.defaults(), services_.http());
        // The resolver holds server by reference and ignores the provider, so the server has to
        // live as long as requests may be sent through chat.
        chat->setBaseURLResolver([&server](ProviderType) { return server.url("/v1").toString(); });
        api.emplace(*chat, services_.keychain(), services_.defaults());
        EXPECT_TRUE(services_.keychain().setAPIKey("openai", "sk-1").has_value());
        services_.defaults().setValue(ProviderVerification::verifiedKey("openai"), true);
        TasksEnvironment withAI = environment();
        withAI.generator = &*api;
        return withAI;
    }
    // Dereferences without a check: call it after openEditor and before a finished close has
    // dropped the editor, when view->editor() is null.
    TaskEditorSlideInView& editor() { return *view->editor(); }
    void type(const QString& title, const QString& description = {}) {
        editor().titleField()->lineEdit()->setText(title);
        editor().descriptionEditor()->editor()->setPlainText(description);
    }
    // The title is pasted into the SQL as it stands, so it must hold no single quote.
    QStringList tagsOf(const QString& title) {
        return sql.rows(
            QString("SELECT g.name FROM task_tags tt JOIN tags g ON g.id = tt.tag_id JOIN tasks t "
                    "ON t.id = tt.task_id WHERE t.title = '%1'")
                .arg(title));
    }

    TestServices services_{AppServices::Layer::features};
    FakeClock clock;
    SqlProbe sql{services_.database().db()};
    std::optional<OpenAIService> chat;
    std::optional<TasksAPI> api;
    std::unique_ptr<TasksView> view;
};

// The label depends on whether the task is stored and whether a command is typed, the enabled
// state on the title and, with a command, on a verified key.
TEST_F(TasksScreen, TheEditorsButtonFollowsTitleAndCommandAndSavesTrimmedWithItsTag) {
    view->openEditor(view->newTask());
    EXPECT_EQ(editor().primaryLabel(), "Create");
    EXPECT_FALSE(editor().primaryEnabled());
    type("   ", "  Some words \n");
    EXPECT_FALSE(editor().primaryEnabled()); // a title of spaces is none
    type("  Plan ", "  Some words \n");
    EXPECT_TRUE(editor().primaryEnabled());
    editor().commandField()->setText(" ");
    EXPECT_EQ(editor().primaryLabel(), "Create with AI");
    EXPECT_FALSE(editor().primaryEnabled()); // no verified key
    editor().commandField()->clear();
    // The edited task still carries the title as typed; trimming shows first in the stored row
    // below, where "  Plan " has become "Plan".
    EXPECT_EQ(editor().editedTask(false).title, "  Plan ");

    editor().setSelectedTag("Bug");
    editor().submit();
    EXPECT_FALSE(view->showingEditor());
    EXPECT_EQ(sql.rows("SELECT title, description, sort_order FROM tasks"), QStringList{"Plan|Some words|0"});
    EXPECT_EQ(tagsOf("Plan"), QStringList{"Bug"});

    // Reopened as a stored task: "Save"; "General" stands for no tag at all.
    view->openEditor(view->model().tasks().first());
    EXPECT_EQ(editor().primaryLabel(), "Save");
    EXPECT_EQ(editor().selectedTag(), "Bug");
    editor().setSelectedTag("General");
    editor().submit();
    EXPECT_TRUE(tagsOf("Plan").isEmpty());
}

// The states form a ring: To Do, In Progress, Done and To Do again. The control is looked up by
// the name of its present state, so each press also checks that name.
TEST_F(TasksScreen, TheEditorsStatusControlIsNamedByItsStateMovesOnWhenPressedAndIsSaved) {
    view->show();
    view->openEditor(view->newTask());
    type("Plan");
    EXPECT_EQ(editor().statusButton()->text(), "To Do");
    ASSERT_TRUE(AccessibleControls::press(&editor(), "To Do"));
    EXPECT_EQ(editor().statusButton()->text(), "In Progress");
    editor().submit();
    EXPECT_EQ(sql.rows("SELECT title, status FROM tasks"), QStringList{"Plan|In Progress"});

    view->openEditor(view->model().tasks().first());
    ASSERT_TRUE(AccessibleControls::press(&editor(), "In Progress"));
    EXPECT_EQ(editor().statusButton()->accessibleName(), "Done");
    ASSERT_TRUE(AccessibleControls::press(&editor(), "Done"));
    EXPECT_EQ(editor().statusButton()->accessibleName(), "To Do");
    editor().cancel();
    EXPECT_EQ(sql.rows("SELECT status FROM tasks"), QStringList{"In Progress"})
        << "a cancel keeps the stored one";
}

// Runs the same exchange twice. In the first pass the description is left alone and the answer
// replaces it; in the second it changes while the request is out, and the newer text wins over the
// answer.
TEST_F(TasksScreen, TheDescriptionIsReadOnlyWhileItsEnhancementRunsAndALateAnswerNeverReplacesNewText) {
    FakeHttpServer server;
    const TasksEnvironment withAI = environmentWithAI(server);
    view = std::make_unique<TasksView>(withAI);
    const QByteArray reply = R"({"choices":[{"message":{"content":"Buy oat milk today."}}]})";

    for (const bool typedMeanwhile : {false, true}) {
        // The delay leaves time to see the read-only state and to change the text before the
        // answer comes.
        server.enqueue({.status = 200,
                        .headers = {{"Content-Type", "application/json"}},
                        .body = reply,
                        .delayMs = 300});
        view->openEditor(view->newTask());
        type("Milk", "buy milk");
        editor().commandField()->setText("Make it formal");
        ASSERT_TRUE(editor().primaryEnabled());
        editor().submit();
        EXPECT_TRUE(editor().descriptionEditor()->editor()->isReadOnly());
        // The server's count runs on over both passes, hence 1 and then 2. Waiting for the request
        // first makes sure that it left with the old text "buy milk".
        ASSERT_TRUE(server.waitForRequests(typedMeanwhile ? 2 : 1));
        // Read-only stops the user's typing but not setPlainText, so the test can still change the
        // text here.
        if (typedMeanwhile)
            editor().descriptionEditor()->editor()->setPlainText("buy milk and bread");
        // The end of the read-only state marks the answer as dealt with; the wait runs the event
        // loop, which the reply needs to arrive.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !editor().descriptionEditor()->editor()->isReadOnly(); }, 5000));
        EXPECT_EQ(editor().descriptionEditor()->text(),
                  typedMeanwhile ? "buy milk and bread" : "Buy oat milk today.");
        view->closeEditor();
    }
}

TEST_F(TasksScreen, EditsKeepTheTasksPlaceAndTheEditorStaysWhenReopenedWithinItsClose) {
    // A new task goes to the top, so after the loop "second" is at 0 and "first" at 1.
    for (const char* title : {"first", "second"}) {
        view->openEditor(view->newTask());
        type(title);
        editor().submit();
    }
    view->openEditor(view->model().tasks().last()); // "first", at 1
    type("first renamed");
    editor().submit();
    EXPECT_EQ(sql.rows("SELECT title || ':' || sort_order FROM tasks ORDER BY sort_order"),
              (QStringList{"second:0", "first renamed:1"}));

    view->openEditor(view->model().tasks().first());
    view->closeEditor();
    clock.advance(300);
    view->openEditor(view->model().tasks().first());
    // At least editorDropMs has now passed since the close, so a drop left pending by it would
    // have fired and taken the reopened editor away.
    clock.advance(TasksView::editorDropMs);
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_TRUE(view->showingEditor());
    view->closeEditor();
    clock.advance(TasksView::editorDropMs);
    EXPECT_EQ(view->editor(), nullptr);
}

// A drag and a press both begin on the title's button. The drag must change the order and open
// nothing, the press must open the task.
TEST_F(TasksScreen, RowsAreDraggedToANewPlaceAndAPressOnATitleOpensItsTask) {
    for (const char* title : {"one", "two", "three"}) {
        TaskItem task = view->newTask();
        task.title = title;
        ASSERT_TRUE(view->model().addTask(task)); // three, two, one from the top
    }
    view->show();
    QApplication::processEvents();
    const auto titleOf = [&](int place) {
        auto* row = qobject_cast<TaskItemView*>(view->taskList()->rowAt(place));
        EXPECT_NE(row, nullptr);
        for (auto* button : row->findChildren<QPushButton*>())
            if (button->accessibleName() == row->task().title)
                return button;
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* one = titleOf(2);
    ASSERT_NE(one, nullptr);
    // From place 2 to place 0: three, two, one becomes one, three, two, and the two tasks passed
    // over each move down by one.
    dragPointer(one, {one->mapToGlobal(QPoint(5, 0)), titleOf(0)->mapToGlobal(QPoint(5, 0))});
    EXPECT_FALSE(view->showingEditor()); // a drag is no press on the title
    EXPECT_EQ(sql.rows("SELECT title || ':' || sort_order FROM tasks ORDER BY sort_order"),
              (QStringList{"one:0", "three:1", "two:2"}));

    QApplication::processEvents(); // the rows are built again in the new order
    // Looked up afresh, because buttons found before the drag may be gone with their rows. The
    // order is now one, three, two, so place 2 holds "two".
    QPushButton* two = titleOf(2);
    ASSERT_NE(two, nullptr);
    dragPointer(two, {});
    ASSERT_TRUE(view->showingEditor());
    EXPECT_EQ(editor().editedTask(false).title, "two");
}

// Rows are compared by address: the same pointer before and after a reload means the widget was
// kept. If a reload replaced it, a press begun on the old widget would lose its release.
TEST_F(TasksScreen, ReloadsThatChangeNoTaskKeepItsRowSoAPressUnderWayLands) {
    for (const char* title : {"one", "two"}) {
        TaskItem task = view->newTask();
        task.title = title;
        ASSERT_TRUE(view->model().addTask(task));
    }
    view->show();
    QApplication::processEvents();
    QWidget* top = view->taskList()->rowAt(0);
    QWidget* second = view->taskList()->rowAt(1);
    ASSERT_NE(top, nullptr);
    // The end of the scroll request and of the added task's highlight each reload the screen.
    clock.advance(1000);
    QApplication::processEvents();
    EXPECT_EQ(view->taskList()->rowAt(0), top);
    EXPECT_EQ(view->taskList()->rowAt(1), second);

    // A changed task gets a new row; the others stay.
    TaskItem done = view->model().tasks().last();
    // "two" was added last and is on top, so the last task is "one", the row at place 1.
    done.status = TaskStatus::done;
    ASSERT_TRUE(view->model().manager().saveTask(done));
    view->model().loadTasks();
    QApplication::processEvents();
    EXPECT_EQ(view->taskList()->rowAt(0), top);
    EXPECT_NE(view->taskList()->rowAt(1), second);
}

TEST_F(TasksScreen, RowsToggleCopyAndFallBackToTheGeneralTag) {
    const TaskItem task{.title = "Buy", .status = TaskStatus::inProgress};
    EXPECT_EQ(TaskItemView::copyText(task), "Buy:\n");
    const QDateTime now = clock.now();
    // Toggling twice does not lead back: In Progress goes to Done, and Done goes to To Do.
    EXPECT_EQ(TaskItemView::toggledCompletion(task, now).status, TaskStatus::done);
    EXPECT_EQ(TaskItemView::toggledCompletion(TaskItemView::toggledCompletion(task, now), now).status,
              TaskStatus::todo);
    const Tag bug{.id = QUuid::createUuid(), .name = "Bug", .icon = "ant", .color = "red"};
    EXPECT_EQ(TaskItemView::displayTag({bug}, {}, now).name, "Bug");
    const Tag fallback = TaskItemView::displayTag({}, {}, now);
    EXPECT_EQ(fallback.name, "General");
    EXPECT_EQ(fallback.icon, "square.grid.2x2");
}

TEST_F(TasksScreen, TheLastListCannotBeDeletedAndAnEmptiedSpecificationIsStoredAsAbsent) {
    const TaskList list{
        .id = QUuid::createUuid(), .name = "Only", .originalPrompt = "p", .specification = "s"};
    // The total decides: with 1 the dialog has the message and no Delete button, with 2 it is the
    // other way round.
    for (int total : {1, 2}) {
        // It stands on the stack but has the view as parent. Destroyed at the end of each pass, it
        // leaves the parent's children then, so the view does not delete it a second time.
        EditTaskListView dialog(list, total, {}, {}, view.get());
        bool hasDelete = false;
        for (auto* button : dialog.findChildren<StyledButton*>())
            hasDelete = hasDelete || button->text() == "Delete";
        EXPECT_EQ(hasDelete, total == 2);
        bool explains = false;
        for (auto* label : dialog.findChildren<QLabel*>())
            explains = explains || label->text() == EditTaskListView::lastListMessage;
        EXPECT_EQ(explains, total == 1);
    }

    std::optional<TaskList> saved;
    AISpecificationsDialog specification(
        list, services_.pasteboard(),
        [&](const TaskList& changed) {
            saved = changed;
            return true;
        },
        clock, view.get());
    specification.findChild<QPlainTextEdit*>()->setPlainText("");
    for (auto* button : specification.findChildren<StyledButton*>()) {
        if (button->text() == "Save Changes")
            button->click();
    }
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->specification, std::nullopt);
    EXPECT_EQ(saved->originalPrompt, "p");
}

} // namespace

namespace {

// The status tabs as a screen reader finds and works them: radio buttons, toggled without a click.
TEST_F(TasksScreen, StatusTabsAreRadioButtonsThatFilterWhenToggledAndClearTheBookmarkFilter) {
    AccessibleRadioButtons::install(); // as the program does at start, before any window
    // The view from SetUp was made before the install, so one made after it takes its place.
    view = std::make_unique<TasksView>(environment());
    view->show();
    QList<QToolButton*> tabs;
    // The names are the outer loop, so tabs come in this order whatever order the view has its
    // buttons in: tabs[1] is "To Do".
    for (const QString name : {"All", "To Do", "Complete"}) {
        for (QToolButton* button : view->findChildren<QToolButton*>()) {
            if (button->accessibleName() == name)
                tabs << button;
        }
    }
    ASSERT_EQ(tabs.size(), 3);
    const auto checked = [&] {
        QList<bool> states;
        for (QToolButton* tab : tabs)
            states << tab->isChecked();
        return states;
    };
    for (QToolButton* tab : tabs)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(tab)->role(), QAccessible::RadioButton);

    view->model().setShowBookmarked(true);
    QAccessibleInterface* todo = QAccessible::queryAccessibleInterface(tabs[1]);
    ASSERT_TRUE(todo->actionInterface());
    // The toggle action changes the checked state without a click, so the filter has to follow the
    // state and not just clicks.
    todo->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(view->model().selectedStatusTab(), 1);
    EXPECT_FALSE(view->model().showBookmarked());
    EXPECT_EQ(checked(), (QList<bool>{false, true, false}));

    // A click on the tab already chosen clears the bookmark filter too.
    QCoreApplication::processEvents();
    view->model().setShowBookmarked(true);
    // The tab is already checked and stays so; nothing is toggled, and the click itself has to
    // clear the filter.
    tabs[1]->click();
    EXPECT_FALSE(view->model().showBookmarked());
    EXPECT_EQ(checked(), (QList<bool>{false, true, false}));
    tabs[2]->click();
    EXPECT_EQ(view->model().selectedStatusTab(), 2);
    EXPECT_EQ(checked(), (QList<bool>{false, false, true}));
}

} // namespace

namespace {

// An empty list invites a first task; a list whose tasks the search hides says nothing matches.
TEST_F(TasksScreen, AnEmptyListAndASearchWithoutMatchSayDifferentThings) {
    view->show();
    // Gathers the labels anew at each call. isVisibleTo asks whether a label is hidden within the
    // view, whether or not the view itself is on screen.
    const auto shownTexts = [&] {
        QStringList texts;
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view.get()))
                texts << label->text();
        return texts;
    };
    EXPECT_TRUE(shownTexts().contains("No tasks added yet"));
    TaskItem task = view->newTask();
    task.title = "Call the plumber";
    ASSERT_TRUE(view->model().addTask(task));
    view->model().setSearchText("invoice");
    QApplication::processEvents();
    EXPECT_TRUE(shownTexts().contains("No matching tasks found"));
    EXPECT_FALSE(shownTexts().contains("No tasks added yet"));
    view->model().setSearchText("");
    QApplication::processEvents();
    EXPECT_FALSE(shownTexts().contains("No matching tasks found"));
}

} // namespace

namespace {

// Return in the selector's search field picks no list: its rows are no default button.
TEST_F(TasksScreen, ReturnInTheListSelectorPicksNothing) {
    ASSERT_TRUE(view->model().createList("Garden"));
    ASSERT_TRUE(view->model().createList("Kitchen"));
    const QUuid active = view->model().activeTaskList()->id;
    TaskListSelectorDialog selector(view->model(), nullptr);
    selector.show();
    selector.searchField()->setFocus();
    // A line edit lets Return go on to its dialog, which clicks its default button if there is
    // one. Push buttons in a dialog can become that by themselves, so a row left that way would be
    // picked here.
    QTest::keyClick(selector.searchField(), Qt::Key_Return);
    EXPECT_TRUE(selector.isVisible());
    EXPECT_EQ(view->model().activeTaskList()->id, active);
}

// Escape while a list is being generated leaves the dialog up, and the answer, an error here, shows in it.
TEST_F(TasksScreen, EscapeDuringAGenerationKeepsTheDialogAndItsError) {
    FakeHttpServer server;
    const TasksEnvironment withAI = environmentWithAI(server);
    view = std::make_unique<TasksView>(withAI);
    server.enqueue({.status = 500,
                    .headers = {{"Content-Type", "application/json"}},
                    .body = R"({"error":{"message":"overloaded"}})",
                    .delayMs = 300});
    NewTaskListView dialog(view->model(), withAI, nullptr);
    dialog.show();
    dialog.nameField()->lineEdit()->setText("Launch");
    dialog.promptEditor()->editor()->setPlainText("Plan a product launch");
    dialog.create();
    // Without a running generation Escape would just close the dialog, and the next check would
    // say nothing about the rule.
    ASSERT_TRUE(dialog.isGenerating());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isGenerating(); }, 10000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.shownError().isEmpty());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible()) << "once the generation is over, Escape cancels";
}

} // namespace
