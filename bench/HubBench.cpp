// The Hub at the size of a long-used program: 1,000 notes in the active note list and 50 task lists of 100
// tasks. Opening it loads everything, builds the directory and draws it; a search keystroke re-filters the
// notes and tasks, renumbers the tasks and redraws.
#include "BenchMain.h"

#include "app/help/HelpView.h"
#include "core/Notifications.h"
#include "core/StoredValue.h"
#include "notes/NotesManager.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "tasks/TasksManager.h"
#include "tools/ToolSettingsManager.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <iterator>
#include <memory>

namespace {

// Times two actions on a help view that stands on a filled database in a temporary folder: opening
// it and changing its search text. A Store makes the database and the managers, writes the rows
// with plain SQL and activates the last task list. Its environment() passes these to open(), which
// shows the view, posts the refresh, runs the event loop and renders a picture. One benchmark
// repeats open() inside its timed loop; the other opens once beforehand and times the text change,
// the event loop and the picture.
constexpr int noteCount = 1000;
constexpr int taskListCount = 50;
constexpr int tasksPerList = 100;

const char* const categories[] = {"General", "Note", "Code", "Substitute", "Bug"};

// The UTF-8 copy is a temporary that lives until the call returns, which is long enough because
// sqlite3_exec runs the statement before returning.
void exec(sqlite3* db, const QString& sql) {
    sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

// Members are destroyed in reverse order, so the managers go before the settings and the database,
// and the folder is removed last.
struct Store {
    QTemporaryDir folder;
    Owned<NotificationCenter> notifications{std::make_unique<NotificationCenter>()};
    std::unique_ptr<DatabaseManager> database;
    Owned<UserDefaults> defaults; // the theme reads it
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<TasksManager> tasks;
    std::unique_ptr<ToolSettingsManager> tools;

    Store() {
        database = std::make_unique<DatabaseManager>(folder.path());
        defaults.reset(std::make_unique<UserDefaults>(folder.filePath("defaults.conf")));
        notes = std::make_unique<NotesManager>(*database, *defaults, Clock::system());
        tasks = std::make_unique<TasksManager>(*database, *defaults, *notifications, Clock::system());
        tools = std::make_unique<ToolSettingsManager>(*database);
        // Relies on a fresh database already having an active note list; its id goes into the
        // inserted notes.
        const QString noteList = StoredValue::uuidText(notes->activeList()->id);
        sqlite3* db = database->db();
        // One transaction holds all 6,050 inserts (1,000 notes, 50 lists, 5,000 tasks), so SQLite
        // does not commit after each row.
        exec(db, "BEGIN;");
        // The two-string arg() fills %1 and %2, then each further arg() fills the lowest number
        // left, wherever it occurs. Note 7 gets key7, the title "A title 7" and category 7 % 5 =
        // 2, "Code".
        for (int i = 0; i < noteCount; ++i)
            exec(db,
                 QString("INSERT INTO notes VALUES ('%1', '%2', 'key%3', 'A title %3', 'Some note text of a "
                         "typical length, number %3, with a few words more.', '%4', 0, %3, %3, %3, 0);")
                     .arg(StoredValue::uuidText(QUuid::createUuid()), noteList)
                     .arg(i)
                     .arg(QString::fromLatin1(categories[i % std::size(categories)])));
        QString newest;
        // The list number doubles as the minute, padded to two digits: list 7 is dated 10:07 and
        // list 49 10:49. More than 60 lists would run past the valid minutes.
        for (int l = 0; l < taskListCount; ++l) {
            newest = StoredValue::uuidText(QUuid::createUuid());
            exec(db,
                 QString("INSERT INTO task_lists (id, name, created_at, updated_at) VALUES ('%1', 'List %2', "
                         "'2026-02-01 10:%3:00', '2026-02-01 10:%3:00');")
                     .arg(newest)
                     .arg(l)
                     .arg(l, 2, 10, QLatin1Char('0')));
            // Tasks 0, 3, 6 and so on to 99 are done: 34 of each list's 100.
            for (int t = 0; t < tasksPerList; ++t)
                exec(
                    db,
                    QString(
                        "INSERT INTO tasks VALUES ('%1', '%2', 'Task %3', 'A description of task number %3', "
                        "'%4', 0, %3, '2026-02-01 10:00:00', '2026-02-01 10:00:00');")
                        .arg(StoredValue::uuidText(QUuid::createUuid()), newest)
                        .arg(t)
                        .arg(t % 3 == 0 ? "Done" : "To Do"));
        }
        exec(db, "COMMIT;");
        // By now newest holds the id of list 49, the one with the latest date.
        tasks->setActiveList(QUuid(newest));
    }

    HelpEnvironment environment() {
        return HelpEnvironment{
            .notes = *notes,
            .tasks = *tasks,
            .toolSettings = *tools,
            .notifications = *notifications,
            .defaults = *defaults,
            .openUrl = {},
            .hotkeyText = [] { return QStringLiteral("Super+."); },
            .findFfmpeg = {},
            .links = {},
        };
    }
};

// The grab renders the widget into a pixmap, so drawing is part of the work even on a platform
// without a screen.
std::unique_ptr<HelpView> open(Store& store) {
    auto view = std::make_unique<HelpView>(store.environment());
    view->resize(1020, 640);
    view->show();
    // As the main window does when the tab is chosen.
    store.notifications->post(Notifications::refreshHelpView);
    QApplication::processEvents();
    benchmark::DoNotOptimize(view->grab());
    return view;
}

// The store is filled before the loop. The returned view is a temporary, so its destruction falls
// within the timed iteration too.
void BM_OpenHub(benchmark::State& state) {
    Store store;
    for (auto _ : state)
        benchmark::DoNotOptimize(open(store));
}
BENCHMARK(BM_OpenHub)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    Store store;
    const std::unique_ptr<HelpView> view = open(store);
    // Rows still being made would otherwise add their cost to the first keystrokes.
    while (!view->allRowsMade())
        QApplication::processEvents();
    // Typing and deleting the last character: about a hundred notes and tasks come and go each time.
    const QString texts[] = {QStringLiteral("number 1"), QStringLiteral("number 12")};
    // Flips between 0 and 1, so the text differs at each step. "number 1" occurs in 111 note texts
    // (1, 10 to 19, 100 to 199), "number 12" in 11.
    int next = 0;
    for (auto _ : state) {
        view->setSearchText(texts[next]);
        next = 1 - next;
        QApplication::processEvents();
        benchmark::DoNotOptimize(view->grab());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

// The platform is set before the run starts, because Qt reads the variable when the application
// object is made. A value given from outside is kept.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksInTemporaryHome(argc, argv);
}
