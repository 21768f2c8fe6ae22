/*
 * The tests run DemoDataManager against the program's stores and read the outcome back through
 * SQL, the defaults and the recorded notifications. A run adds an example note, an example task, a
 * mode and a list of snippets, and then stores a flag. Two things keep later runs from doubling
 * this: the flag itself and a check within each step. Most tests prepare a store, run once and
 * compare, and removing the flag first exercises the checks on their own.
 */
#include "support/NotificationRecorder.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"

#include "core/Notifications.h"
#include "core/StoredJsonList.h"
#include "core/StoredValue.h"
#include "modes/ModeDatabase.h"
#include "notes/NotesManager.h"
#include "onboarding/DemoDataManager.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "tasks/TasksManager.h"
#include "tools/VocabularyReplacement.h"
#include "tools/WordListModels.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The program's stores at the features layer: "My Notes" and the task list "Default" exist, as after a
// first start.
class DemoData : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in the order of declaration, and the SQL
    // probe below takes its database from here.
    TestServices services_{AppServices::Layer::features};
    SqlProbe sql{services_.database().db()};
    NotificationRecorder posts;
    int modesRefreshed = 0;

    // Each call builds a new manager, so nothing is remembered in an object from one run to the
    // next; only the stores and the flag carry over. The callback counts in the fixture, which
    // outlives the returned manager.
    DemoDataManager make() {
        return DemoDataManager({services_.defaults(), services_.notes(), services_.tasks(), services_.modes(),
                                services_.snippetList(), [this] { ++modesRefreshed; }});
    }
    void run() { make().createDemoDataIfNeeded(); }
    // Runs again as if the flag had never been stored, so each step's own check is what keeps it from
    // doubling.
    void runAgainWithoutFlag() {
        services_.defaults().remove(DemoDataManager::demoDataKey);
        run();
    }

    UserDefaults& defaults() { return services_.defaults(); }
    // The raw bytes, for tests that must see whether the value was rewritten at all. The decoded
    // pairs below would hide a change in formatting or an entry that cannot be read.
    QByteArray storedSnippets() { return defaults().dataValue(VocabularyReplacement::storageKey); }
    // Ids are left out, so stored entries can be compared with the demo list, which consists of
    // plain pairs. The stored order is kept and is part of the comparison.
    QStringList snippetPairs() {
        QStringList result;
        for (const auto& entry :
             StoredJsonList::read<VocabularyReplacement>(defaults(), VocabularyReplacement::storageKey))
            result << entry.input + "=" + entry.replacement;
        return result;
    }
    static QStringList demoPairs() {
        QStringList result;
        for (const auto& [input, replacement] : DemoDataManager::demoSnippets())
            result << input + "=" + replacement;
        return result;
    }
    QStringList modeNames() {
        QStringList names;
        for (const Mode& mode : services_.modes().loadAllModes())
            names << mode.name;
        return names;
    }
    // Everything the steps may touch, to compare two runs.
    QStringList snapshot() {
        // Each query has a fixed order, so two snapshots differ only if the content does. A
        // renamed list, a second example or a shifted sort order would all show.
        return sql.rows("SELECT name FROM note_lists ORDER BY created_at") +
               sql.rows("SELECT voice_key, description FROM notes ORDER BY created_at") +
               sql.rows("SELECT title, sort_order FROM tasks ORDER BY sort_order") +
               sql.rows("SELECT name, sort_order, is_default FROM modes ORDER BY sort_order") +
               snippetPairs();
    }
    void addMode(const QString& name, int sortOrder) {
        Mode mode;
        mode.name = name;
        mode.prompt = "p";
        EXPECT_TRUE(services_.modes().saveMode(mode, sortOrder));
    }
};

TEST_F(DemoData, AFirstRunFillsEachStoreOnceAndNoLaterRunDoublesAnything) {
    const QString activeNotes = defaults().stringValue(NotesManager::activeListKey);
    const QString activeTasks = defaults().stringValue(TasksManager::activeListKey);
    const QUuid userTask = QUuid::createUuid();
    // The user's task sits at sort order 0, the place the example is going to take, so the run has
    // to move it down to 1.
    ASSERT_TRUE(sql.exec(QString("INSERT INTO tasks VALUES ('%1', '%2', 'Mine', '', 'To Do', 0, 0, "
                                 "'2026-01-02 08:00:00', '2026-01-02 08:00:00')")
                             .arg(StoredValue::uuidText(userTask), activeTasks)));

    run();

    EXPECT_TRUE(defaults().boolValue(DemoDataManager::demoDataKey));
    // The newest note list was the store's "My Notes": renamed, still active, and holding the example.
    EXPECT_EQ(sql.rows("SELECT name FROM note_lists"), QStringList{"Notes"});
    EXPECT_EQ(defaults().stringValue(NotesManager::activeListKey), activeNotes);
    EXPECT_EQ(
        sql.rows("SELECT voice_key, description, category, length(note_text), sort_order, uses FROM notes"),
        QStringList{"voice key|Example Note|General|329|0|0"});
    // The example task on top of the existing list, which stays active.
    EXPECT_EQ(sql.rows("SELECT title, status, sort_order FROM tasks ORDER BY sort_order"),
              (QStringList{"Example Task|To Do|0", "Mine|To Do|1"}));
    EXPECT_EQ(defaults().stringValue(TasksManager::activeListKey), activeTasks);
    // Email is stored with sort order 999 and not as the default mode. The prompt is pinned by its
    // length instead of being repeated here.
    EXPECT_EQ(sql.rows("SELECT name, sort_order, is_default, length(prompt) FROM modes"),
              QStringList{"Email|999|0|116"});
    EXPECT_EQ(modesRefreshed, 1);
    EXPECT_EQ(snippetPairs(), demoPairs());
    EXPECT_EQ(services_.snippetList().entries().size(), 34); // open screens see them
    EXPECT_EQ(posts.count(Notifications::snippetsChanged), 1);

    const QStringList first = snapshot();
    // This run finds the flag set. The next one has it removed and must recognise the examples
    // already present. Neither may call the modes callback or announce snippets again.
    run();
    runAgainWithoutFlag();
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(modesRefreshed, 1);
    EXPECT_EQ(posts.count(Notifications::snippetsChanged), 1);
}

TEST_F(DemoData, WithoutAnyListsBothExampleListsAreMadeAndBecomeActive) {
    // Notes and tasks are deleted before the lists that their rows refer to.
    ASSERT_TRUE(
        sql.exec("DELETE FROM notes; DELETE FROM note_lists; DELETE FROM tasks; DELETE FROM task_lists"));
    // The SQL above went past the task store, so it is made to read its lists again before the
    // run.
    services_.tasks().reloadTaskLists();

    run();

    const QString notesId = sql.value("SELECT id FROM note_lists WHERE name = 'Notes'");
    // Checked first because a missing row gives an empty text, and the comparisons below could
    // then match empty with empty.
    ASSERT_FALSE(notesId.isEmpty());
    EXPECT_EQ(defaults().stringValue(NotesManager::activeListKey), notesId);
    EXPECT_EQ(sql.value("SELECT list_id FROM notes WHERE description = 'Example Note'"), notesId);
    const QString tasksId = sql.value("SELECT id FROM task_lists WHERE name = 'Tasks'");
    ASSERT_FALSE(tasksId.isEmpty());
    EXPECT_EQ(defaults().stringValue(TasksManager::activeListKey), tasksId);
    EXPECT_EQ(sql.value("SELECT list_id FROM tasks WHERE title = 'Example Task'"), tasksId);
}

TEST_F(DemoData, TheExampleGoesIntoTheNewestListsAndOnlyANewestMyNotesIsRenamed) {
    // Whole seconds: QString::arg would print a double with six significant digits, hours off.
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 1000;
    const QUuid work = QUuid::createUuid();
    ASSERT_TRUE(sql.exec(QString("INSERT INTO note_lists VALUES ('%1', 'Work', %2, %2)")
                             .arg(StoredValue::uuidText(work))
                             .arg(later)));
    // A note that shares only the voice key already counts as the example.
    const QUuid other = QUuid::createUuid();
    ASSERT_TRUE(sql.exec(QString("INSERT INTO note_lists VALUES ('%1', 'My Notes', %2, %2)")
                             .arg(StoredValue::uuidText(other))
                             .arg(later + 1)));
    ASSERT_TRUE(sql.exec(
        QString("INSERT INTO notes VALUES ('%1', '%2', 'voice key', 'mine', 'x', 'General', 0, 1, 1, 0, 0)")
            .arg(StoredValue::uuidText(QUuid::createUuid()), StoredValue::uuidText(other))));
    const QUuid newestTasks = QUuid::createUuid();
    // The year 2999 makes this the newest task list. Task lists keep their times as text, unlike
    // the note lists above, which take whole seconds.
    ASSERT_TRUE(sql.exec(QString("INSERT INTO task_lists VALUES ('%1', 'Later', '2999-01-01 00:00:00', "
                                 "'2999-01-01 00:00:00', NULL, NULL)")
                             .arg(StoredValue::uuidText(newestTasks))));
    // A title differing only in case is not the example.
    ASSERT_TRUE(
        sql.exec(QString("INSERT INTO tasks VALUES ('%1', '%2', 'example task', '', 'To Do', 0, 0, "
                         "'2026-01-02 08:00:00', '2026-01-02 08:00:00')")
                     .arg(StoredValue::uuidText(QUuid::createUuid()), StoredValue::uuidText(newestTasks))));
    const QString activeTasks = defaults().stringValue(TasksManager::activeListKey);

    run();

    // Two lists were called "My Notes". The older one keeps its name, and the newest becomes
    // "Notes".
    EXPECT_EQ(sql.rows("SELECT name FROM note_lists ORDER BY created_at"),
              (QStringList{"My Notes", "Work", "Notes"}));
    EXPECT_EQ(sql.rows("SELECT description FROM notes"), QStringList{"mine"});
    // The example is put on top although a task with nearly the same title is there, since the
    // title is compared with regard to case.
    EXPECT_EQ(sql.rows(QString("SELECT title FROM tasks WHERE list_id = '%1' ORDER BY sort_order")
                           .arg(StoredValue::uuidText(newestTasks))),
              (QStringList{"Example Task", "example task"}));
    // The example went into the newest list, but that does not make the list active: the choice
    // stored before the run remains.
    EXPECT_EQ(defaults().stringValue(TasksManager::activeListKey), activeTasks);
}

TEST_F(DemoData, TheDefaultModesGiveWayOnlyOnATableWithoutModesOfTheUsersOwn) {
    struct Case {
        QStringList before;
        QStringList after;
    };
    // An empty table just gets Email. Voice and Message alone are replaced by it. A single other
    // mode, here Code, keeps them both, and Email is appended. Where Email is already present
    // nothing changes, even though Message is one of the defaults.
    const QList<Case> cases = {
        {{}, {"Email"}},
        {{"Voice", "Message"}, {"Email"}},
        {{"Voice", "Code"}, {"Voice", "Code", "Email"}},
        {{"Message", "Email"}, {"Message", "Email"}},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before.join(',').toStdString());
        // Emptied for every case, since the modes left by the previous one would otherwise count
        // as already present.
        for (const Mode& mode : services_.modes().loadAllModes())
            services_.modes().deleteMode(mode.id);
        for (int i = 0; i < before.size(); ++i)
            addMode(before[i], i);
        modesRefreshed = 0;
        // The previous case stored the flag, so a plain run would stop there and leave this case
        // untested.
        runAgainWithoutFlag();
        EXPECT_EQ(modeNames(), after);
        // The callback runs once when the modes were changed and not at all when Email was found.
        EXPECT_EQ(modesRefreshed, before.contains("Email") ? 0 : 1);
    }
}

TEST_F(DemoData, StoredSnippetsThatHoldADemoPairOrDoNotDecodeWholeAreLeftByteForByte) {
    // Builds one stored entry as JSON. The id is the same in each, as these cases depend on the
    // input and the replacement.
    const auto entry = [](const QString& input, const QString& replacement) {
        return QString(R"({"id":"5F1F6A4E-8C39-4B9B-9D53-0A1C51E1F0C2","input":"%1","replacement":"%2"})")
            .arg(input, replacement)
            .toUtf8();
    };
    // A single demo pair is enough to leave the whole list alone. In the last case the first
    // element is fine but the second has a bad id and no replacement; rewriting the list from what
    // could be read would lose that element.
    const QList<std::pair<const char*, QByteArray>> untouched = {
        {"one demo pair", "[" + entry("tilde", "~") + "]"},
        {"not JSON", "comma=,;tilde=~"},
        {"not an array", entry("comma", ";")},
        {"an unreadable element", "[" + entry("comma", ";") + R"(,{"id":"nope","input":"a"}])"},
    };
    for (const auto& [label, stored] : untouched) {
        SCOPED_TRACE(label);
        defaults().setValue(VocabularyReplacement::storageKey, stored);
        posts.clear();
        runAgainWithoutFlag();
        EXPECT_EQ(storedSnippets(), stored);
        EXPECT_EQ(posts.count(Notifications::snippetsChanged), 0);
    }

    // Same input, other replacement: not the demo pair, which is appended beside it.
    defaults().setValue(VocabularyReplacement::storageKey, "[" + entry("comma", ";") + "]");
    runAgainWithoutFlag();
    // The user's own "comma" stays in front and the complete demo list follows, so the result is 1
    // + 34 = 35 entries.
    EXPECT_EQ(snippetPairs(), QStringList{"comma=;"} + demoPairs());
}

} // namespace
