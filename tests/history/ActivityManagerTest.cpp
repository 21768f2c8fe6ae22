/*
 * Checks the activity store against a real database in a temporary folder, reading the tables with
 * plain SQL beside the store's own getters. The pure parts come first: the time estimate, the word
 * count and the JSON breakdown. The fixture tests then follow a dictation from addTimeSaved into
 * the running counters, the row of its day and the breakdown, and on to notifications that arrive
 * only when the event loop runs. Tests that look at notifications therefore act, deliver the
 * queued events and then compare. The last test upgrades an older table through its schema step.
 */
#include "history/ActivityManager.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
#include "support/SqlProbe.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The store on a database of its own, with a clock the test moves.
class Activity : public ::testing::Test {
protected:
    // Members are built from top to bottom and destroyed in reverse. The folder must outlive the
    // database in it, and the manager needs the database, defaults, clock and notifications above
    // it.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.conf")};
    NotificationCenter notifications;
    SharedInstance<NotificationCenter>::Registration sharedNotifications{notifications};
    DatabaseManager database{folder.path()};
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    ActivityManager activity{database, defaults, clock, notifications};
    SqlProbe sql{database.db()};

    // One string in SELECT order: words, recorded seconds, transcriptions, seconds saved, total
    // saved. Without the row it is empty.
    QString counters() {
        return sql
            .rows("SELECT word_count, recording_time_seconds, transcriptions_count, times_saved, "
                  "time_saved_total_seconds FROM activity_stats WHERE id = 1")
            .join(";");
    }
    // One string a day, in a column order that differs from counters(): date, words, seconds
    // saved, transcriptions, recorded seconds.
    QStringList days() {
        return sql.rows("SELECT date, word_count, time_saved_seconds, transcriptions_count, "
                        "recording_time_seconds FROM daily_activity ORDER BY date");
    }
    QString breakdownText() { return sql.rows("SELECT time_saved_breakdown FROM activity_stats").join(";"); }
    static void deliverQueued() { QCoreApplication::processEvents(); }
    // Adds the list 'L' that the rows of addTasks refer to. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    void makeTaskTables() {
        ASSERT_TRUE(sql.exec(
            "CREATE TABLE IF NOT EXISTS task_lists (id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at TEXT "
            "NOT NULL, updated_at TEXT NOT NULL, original_prompt TEXT, specification TEXT);"
            "CREATE TABLE IF NOT EXISTS tasks (id TEXT PRIMARY KEY, list_id TEXT NOT NULL, title TEXT NOT "
            "NULL, "
            "description TEXT, status TEXT NOT NULL, is_bookmarked INTEGER NOT NULL DEFAULT 0, "
            "sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
            "updated_at TEXT NOT NULL);"
            "INSERT INTO task_lists VALUES ('L', 'List', 'x', 'x', NULL, NULL);"));
    }
    // The finished tasks come first: addTasks(2, 1) inserts three rows, of which i = 0 is Done.
    // Random ids let a test call it twice.
    void addTasks(int todo, int done) {
        for (int i = 0; i < todo + done; ++i)
            sql.exec(QString("INSERT INTO tasks (id, list_id, title, status, created_at, updated_at) VALUES "
                             "('%1', 'L', 't', '%2', 'x', 'x')")
                         .arg(QUuid::createUuid().toString(), i < done ? "Done" : "To Do"));
    }
};

} // namespace

TEST(ActivityEstimate, SavesTypingTimeBeyondTheAudioButNeverLessThanHalfOfIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        qint64 words;
        double duration;
        double speed;
        double saved;
    };
    // The rule behind the figures is words / speed * 60 less the audio, but at least half the
    // audio. 45 words at 45 a minute are 60 s, less 20 s gives 40; 10 words take 13.3 s against 60
    // s of audio, so the floor of 30 applies.
    for (const Case& c : std::vector<Case>{
             {0, 8.0, 45, 4.0},    // nothing to type: half the audio
             {45, 20.0, 45, 40.0}, // a minute of typing less 20 s
             {10, 60.0, 45, 30.0}, // typing is quicker than speaking: half the audio
             {1, 0.0, 45, 60.0 / 45},
             {45, 20.0, 0, 40.0}, // no speed stored: 45 words a minute
             {45, 20.0, -10, 40.0},
             {45, 0.0, 90, 30.0},
             {1, nan, 45, 60.0 / 45}, // a duration that is no number counts as none
             {1, inf, 45, 60.0 / 45},
             {1, -5.0, 45, 60.0 / 45},
         }) {
        EXPECT_NEAR(ActivityManager::timeSavedEstimate(c.words, c.duration, c.speed), c.saved, 1e-9)
            << c.words << " words, " << c.duration << " s at " << c.speed;
    }
    EXPECT_EQ(ActivityManager::wholeSeconds(2.9), 2);
    EXPECT_EQ(ActivityManager::wholeSeconds(nan), 0);
    EXPECT_EQ(ActivityManager::wholeSeconds(-3.0), 0);
    // Converting such a double straight to an integer is undefined in C++, so a huge value needs a
    // limit first. Only a large positive result is required, not an exact one.
    EXPECT_GT(ActivityManager::wholeSeconds(1e300), qint64(std::numeric_limits<int>::max()));
}

TEST(ActivityWords, CountsWordsNotTheSpacesAndPunctuationBetween) {
    struct Case {
        const char* text;
        qint64 words;
    };
    for (const Case& c : std::vector<Case>{{"", 0},
                                           {" \n\t ", 0},
                                           {"hello", 1},
                                           {"Hello, world!  How are you?", 5},
                                           {"one\ntwo\tthree", 3},
                                           {"don't stop — now", 3},
                                           {"3.5 kg", 2}}) {
        EXPECT_EQ(ActivityManager::countWords(QString::fromUtf8(c.text)), c.words) << c.text;
    }
}

TEST(ActivityBreakdown, ReadsOnlyCompleteBreakdownsWithSnakeCaseEntries) {
    // An empty object gives nothing rather than zeros, so a caller can tell an unset breakdown
    // from one that is really 0.
    EXPECT_FALSE(TimeSavedBreakdown::fromJson("{}"));
    EXPECT_FALSE(TimeSavedBreakdown::fromJson("not json"));
    EXPECT_EQ(TimeSavedBreakdown::fromJson(TimeSavedBreakdown{}.toJson()), TimeSavedBreakdown{});

    // Stops inside the open aiBreakdown object, so each case that uses it appends its entries and
    // the closing braces.
    const QByteArray base =
        R"({"totalSeconds":9,"baseTranscriptionSeconds":5,"aiCreditsSeconds":4,"aiBreakdown":{)";
    const auto full = TimeSavedBreakdown::fromJson(
        base +
        R"("a":{"count":2,"seconds_per_credit":2,"total_seconds":4,"skill_multiplier":1.5,"display_name":"A"},)"
        R"("b":{"count":0,"seconds_per_credit":0,"total_seconds":0,"skill_multiplier":1,"display_name":"B"}}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->aiBreakdown.value("a"), (AICreditsUsage{2, 2, 4, 1.5, "A"}));
    EXPECT_EQ(TimeSavedBreakdown::fromJson(full->toJson()), full) << full->toJson().toStdString();
    // Keys added in another order make the same map.
    TimeSavedBreakdown reordered{9, 5, 4, {}};
    reordered.aiBreakdown.insert("b", full->aiBreakdown.value("b"));
    reordered.aiBreakdown.insert("a", full->aiBreakdown.value("a"));
    EXPECT_EQ(reordered, *full);

    EXPECT_FALSE(TimeSavedBreakdown::fromJson(
        base + R"("a":{"count":2,"seconds_per_credit":2,"total_seconds":4,"skill_multiplier":1.5}}})"));
    // Entry keys are snake_case although the outer keys are camelCase; secondsPerCredit is not
    // accepted in their place.
    EXPECT_FALSE(TimeSavedBreakdown::fromJson(
        base +
        R"("a":{"count":2,"secondsPerCredit":2,"totalSeconds":4,"skill_multiplier":1.5,"display_name":"A"}}})"));
    EXPECT_FALSE(TimeSavedBreakdown::fromJson(R"({"totalSeconds":"9","baseTranscriptionSeconds":5,)"
                                              R"("aiCreditsSeconds":4,"aiBreakdown":{}})"));
    // A figure beyond 64 bits is refused before it is converted.
    for (const char* huge : {"1e19", "9223372036854775808", "-1e300"})
        EXPECT_FALSE(TimeSavedBreakdown::fromJson(QByteArray(R"({"totalSeconds":)") + huge +
                                                  R"(,"baseTranscriptionSeconds":5,"aiCreditsSeconds":4,)"
                                                  R"("aiBreakdown":{}})"))
            << huge;
}

TEST_F(Activity, ASavedTranscriptionIsCountedOnceAndAnnouncedAfterTheCallReturns) {
    NotificationRecorder recorder;
    // Blank text still counts as a transcription: 0 words, 8 s recorded and half of that, 4 s,
    // saved.
    activity.addTimeSaved("   ", 8.0);
    EXPECT_TRUE(recorder.names().isEmpty()) << "observers run on a later turn";
    deliverQueued();
    EXPECT_EQ(recorder.count(Notifications::transcriptionHistoryUpdated), 2);
    EXPECT_EQ(recorder.count(Notifications::dailyActivityUpdated), 1);

    clock.advance(60'000);
    activity.addTimeSaved("one two three four five six seven eight nine ten", 2.9);
    // 0 + 10 words, 8 + 2 s recorded, 2 transcriptions, 4 + 10 s saved (13.3 s of typing less 2.9 s).
    EXPECT_EQ(counters(), "10|10|2|14|14");
    EXPECT_EQ(days(), QStringList{"2026-03-01|10|14|2|10"});
    // The second call updates the day's row: created_at stays at the first call, a minute earlier,
    // and only updated_at moves.
    EXPECT_EQ(sql.rows("SELECT created_at, updated_at FROM daily_activity"),
              QStringList{clock.now().addSecs(-60).toUTC().toString(Qt::ISODate) + "|" +
                          clock.now().toUTC().toString(Qt::ISODate)});
    EXPECT_EQ(TimeSavedBreakdown::fromJson(breakdownText().toUtf8()), (TimeSavedBreakdown{14, 14, 0, {}}));
}

TEST_F(Activity, AFailedStatementUndoesTheWholeCount) {
    // Makes the day's row first. Without it the next call would insert instead of update and the
    // trigger would not fire.
    activity.addTimeSaved("one two", 2.0);
    const QString before = counters();
    const QStringList daysBefore = days();
    // The day's row refuses the next update: the counters of the same dictation must not move either.
    ASSERT_TRUE(sql.exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON daily_activity BEGIN SELECT RAISE(ABORT, 'no'); END"));
    activity.addTimeSaved("three four five", 3.0);
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(days(), daysBefore);
    ASSERT_TRUE(sql.exec("DROP TRIGGER refuse"));
    activity.addTimeSaved("three four five", 3.0);
    EXPECT_NE(counters(), before);
}

TEST_F(Activity, TheFirstTranscriptionAfterLocalMidnightStartsANewDay) {
    // Ten hours east of UTC: the day key must follow the local calendar, not UTC's.
    const QByteArray zone = qgetenv("TZ");
    // POSIX zone strings count westwards, so -10 means ten hours ahead of UTC.
    qputenv("TZ", "XYZ-10");
    // The target is built after the zone changed, so 23:58 is meant in that zone; the clock is
    // moved by the difference in absolute time.
    clock.advance(qint64(QDateTime(QDate(2026, 3, 1), QTime(23, 58)).toMSecsSinceEpoch() -
                         clock.now().toMSecsSinceEpoch()));
    activity.addTimeSaved("before midnight", 0);
    // From 23:58 to 00:01 local time. In UTC both moments are on 1 March, so a UTC key would put
    // them in one row.
    clock.advance(3 * 60'000);
    activity.addTimeSaved("after", 0);
    // qgetenv gives a null array only for an unset variable, so an empty TZ is restored as empty.
    // The zone belongs to the whole process and would otherwise reach later tests.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    EXPECT_EQ(days(), (QStringList{"2026-03-01|2|2|1|0", "2026-03-02|1|1|1|0"}));
}

TEST_F(Activity, DailyActivityGivesTheMostRecentRowsOldestFirst) {
    const QDate first(2026, 1, 1);
    // The rows lie two days apart, so the limit of 14 is shown to count rows and not calendar
    // days.
    for (int i = 0; i < 3; ++i)
        sql.exec(QString("INSERT INTO daily_activity (date, word_count, created_at, updated_at) "
                         "VALUES ('%1', %2, 'x', 'x')")
                     .arg(first.addDays(i * 2).toString("yyyy-MM-dd"))
                     .arg(i));
    auto rows = activity.getDailyActivity(14);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.first().date, first.startOfDay());
    EXPECT_EQ(rows.last().date, first.addDays(4).startOfDay());
    EXPECT_EQ(rows.last().wordCount, 2);
    EXPECT_NE(activity.getDailyActivity(14).first(), rows.first()) << "each read makes a new id";

    for (int i = 3; i < 20; ++i)
        sql.exec(QString("INSERT INTO daily_activity (date, word_count, created_at, updated_at) "
                         "VALUES ('%1', %2, 'x', 'x')")
                     .arg(first.addDays(i * 2).toString("yyyy-MM-dd"))
                     .arg(i));
    rows = activity.getDailyActivity(14);
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows.first().wordCount, 6);
    EXPECT_EQ(rows.last().wordCount, 19);
}

TEST_F(Activity, TheBreakdownKeepsItsEntriesAndStartsOverFromAnUnreadableText) {
    sql.exec("INSERT INTO activity_stats (id, time_saved_total_seconds, time_saved_breakdown) VALUES (1, "
             "100, '{}')");
    activity.addTimeSaved(QString("word ").repeated(45), 30.0); // 60 s of typing less 30 s of audio
    // The counter moves from 100 to 130, but '{}' holds no breakdown to add to, so the new one has
    // only these 30 s.
    EXPECT_EQ(sql.rows("SELECT time_saved_total_seconds FROM activity_stats"), QStringList{"130"});
    EXPECT_EQ(TimeSavedBreakdown::fromJson(breakdownText().toUtf8()), (TimeSavedBreakdown{30, 30, 0, {}}));

    TimeSavedBreakdown stored{10, 4, 6, {}};
    stored.aiBreakdown.insert("k", AICreditsUsage{1, 6, 6, 1.0, "K"});
    activity.updateTimeSaved(10, stored);
    // Adds 30 to the total and the base only: 10, 4, 6 becomes 40, 34, 6, and entry k is kept.
    activity.addTimeSaved(QString("word ").repeated(45), 30.0);
    TimeSavedBreakdown expected = stored;
    expected.totalSeconds += 30;
    expected.baseTranscriptionSeconds += 30;
    EXPECT_EQ(TimeSavedBreakdown::fromJson(breakdownText().toUtf8()), expected);
}

TEST_F(Activity, StatsReadTheCountersAndTakeTheTaskCountsOnce) {
    makeTaskTables();
    addTasks(2, 1);
    NotificationRecorder recorder;
    // The read itself stores the task counts 3 and 1, leaves word_count NULL and reads that back
    // as 0, all without an announcement.
    ActivityStats stats = activity.getStats();
    deliverQueued();
    EXPECT_EQ(stats.tasks, (TasksStats{3, 1}));
    EXPECT_EQ(sql.rows("SELECT tasks_created, tasks_completed, word_count FROM activity_stats"),
              QStringList{"3|1|NULL"});
    EXPECT_TRUE(recorder.names().isEmpty());
    EXPECT_EQ(stats.wordCount, 0);
    EXPECT_EQ(stats.timeSavedBreakdown, TimeSavedBreakdown{});
    EXPECT_EQ(stats.taskListsCount, 1);

    // A counter still at 0 takes the store's counts; two set counters stand whatever the store holds.
    sql.exec("UPDATE activity_stats SET tasks_created = 5, tasks_completed = 0");
    addTasks(2, 1);
    // One counter at 0 is enough to replace both: the store now holds 6 tasks, 2 of them done.
    EXPECT_EQ(activity.getStats().tasks, (TasksStats{6, 2}));
    sql.exec("UPDATE activity_stats SET tasks_created = 5, tasks_completed = 1");
    EXPECT_EQ(activity.getStats().tasks, (TasksStats{5, 1}));

    // Without a readable breakdown the total stands for it; a readable one is shown as stored.
    sql.exec("UPDATE activity_stats SET time_saved_total_seconds = 120, time_saved_breakdown = '{}'");
    stats = activity.getStats();
    EXPECT_EQ(stats.timesSaved, 120);
    EXPECT_EQ(stats.timeSavedBreakdown, (TimeSavedBreakdown{120, 120, 0, {}}));
    sql.exec(QString("UPDATE activity_stats SET time_saved_breakdown = '%1'")
                 .arg(QString::fromUtf8(TimeSavedBreakdown{90, 90, 0, {}}.toJson())));
    stats = activity.getStats();
    EXPECT_EQ(stats.timesSaved, 120);
    EXPECT_EQ(stats.timeSavedBreakdown.totalSeconds, 90);
}

TEST_F(Activity, CountersMadeByAnotherWriterStillCountWordsAndRecordingTime) {
    // The row is first made by the task counters, which may leave the word columns NULL. In SQL
    // NULL + 3 is NULL, so the later count has to treat NULL as 0.
    activity.setTaskStats(4, 2, false);
    activity.addTimeSaved("three little words", 5.0);
    EXPECT_EQ(sql.rows("SELECT word_count, recording_time_seconds, tasks_created FROM activity_stats"),
              QStringList{"3|5|4"});
}

TEST_F(Activity, LocalHistoryIsNotCountedTwice) {
    sql.exec(
        "INSERT INTO local_transcriptions (id, text, duration, model_used, created_at, updated_at, source) "
        "VALUES ('a', 'two  words', 4, 'm', 'x', 'x', 'local'), ('b', 'far away', 4, 'm', 'x', 'x', "
        "'remote')");
    const auto local = activity.getLocalStats();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->wordCount, 3) << "spaces plus one, as the history counts them";
    EXPECT_EQ(local->transcriptionsCount, 1);

    // Here the text counts as 2 words, and the saving is half of 4 s, as typing takes only 2.7 s.
    // The unified figures are these counters alone; adding the history would give 5 words and 2
    // transcriptions.
    activity.addTimeSaved("two  words", 4.0); // the saved row was counted here
    const ActivityStats unified = activity.getUnifiedStats();
    EXPECT_EQ(unified.wordCount, 2);
    EXPECT_EQ(unified.timesSaved, 2);
    EXPECT_EQ(unified.transcriptionsCount, 1);
}

TEST_F(Activity, AResetClearsTheStatisticsAndKeepsTheHistory) {
    sql.exec("INSERT INTO local_transcriptions (id, text, model_used, created_at, updated_at) "
             "VALUES ('a', 'kept', 'm', 'x', 'x')");
    activity.setTaskStats(3, 1, false);
    activity.incrementPromptsUsed(2);
    activity.addTimeSaved("some words here", 10.0);
    // Empties the queue before the recorder exists, so that it sees the announcements of the reset
    // alone.
    deliverQueued();
    NotificationRecorder recorder;
    activity.resetStatistics();
    deliverQueued();
    EXPECT_EQ(recorder.names(),
              (QStringList{Notifications::transcriptionHistoryUpdated, Notifications::dailyActivityUpdated,
                           Notifications::userProfileUpdated}));
    // Words and savings go to 0, but the 10 recorded seconds and the one transcription stay, as do
    // the task and prompt counters below.
    EXPECT_EQ(counters(), "0|10|1|0|0");
    EXPECT_TRUE(days().isEmpty());
    EXPECT_EQ(sql.rows("SELECT text FROM local_transcriptions"), QStringList{"kept"});
    const ActivityStats stats = activity.getStats();
    EXPECT_EQ(stats.timeSavedBreakdown, TimeSavedBreakdown{});
    EXPECT_EQ(stats.tasks, (TasksStats{3, 1}));
    EXPECT_EQ(stats.promptsUsage.used, 2);
}

TEST_F(Activity, WorkerThreadsCountWithoutLosingUpdatesAndAnnounceOnTheMainThread) {
    NotificationRecorder recorder;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(std::unique_ptr<QThread>(QThread::create([this] {
            for (int i = 0; i < 10; ++i) {
                // Both calls change the same row from four threads. If updates were lost the
                // totals would fall below 4 * 10 notes and 4 * 10 * 2 words.
                activity.incrementNotesUsed(1);
                activity.addTimeSaved("a b", 0.0);
            }
        })));
        threads.back()->start();
    }
    // The main thread handles no events while it waits, so the announcements stay queued until
    // deliverQueued. A QThread must also have finished before it is destroyed.
    for (auto& thread : threads)
        thread->wait();
    deliverQueued();
    EXPECT_EQ(sql.rows("SELECT notes_used, word_count, transcriptions_count FROM activity_stats"),
              QStringList{"40|80|40"});
    EXPECT_EQ(TimeSavedBreakdown::fromJson(breakdownText().toUtf8())->totalSeconds,
              sql.rows("SELECT time_saved_total_seconds FROM activity_stats").value(0).toLongLong());
    EXPECT_EQ(recorder.count(Notifications::dailyActivityUpdated), 40);
}

TEST(ActivitySchema, AnOlderStatisticsTableGetsItsLaterColumns) {
    QTemporaryDir folder;
    SqlProbe old(folder.filePath("old.sqlite3"));
    ASSERT_TRUE(
        old.exec("CREATE TABLE activity_stats (id INTEGER PRIMARY KEY AUTOINCREMENT, word_count INTEGER, "
                 "recording_time_seconds INTEGER); INSERT INTO activity_stats VALUES (1, 7, 8);"));
    const auto steps = schemaSteps();
    const auto step = std::ranges::find(steps, QString("activity statistics"), &SchemaStep::name);
    ASSERT_NE(step, steps.end());
    ASSERT_TRUE(step->apply(old.handle()));
    // SQLite refuses to add a column that exists, so the step has to look before it adds.
    ASSERT_TRUE(step->apply(old.handle())) << "a second run changes nothing";
    // The old 7 words survive, and the new columns start at 0 and at '{}', the text that reads as
    // no breakdown.
    EXPECT_EQ(old.rows("SELECT word_count, ai_credits_used, time_saved_total_seconds, time_saved_breakdown, "
                       "notes_used FROM activity_stats"),
              QStringList{"7|0|0|{}|0"});
}
