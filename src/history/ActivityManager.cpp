/*
 * Keeps usage counters in SQLite and turns them into the records that the screens read. A public
 * write hands its statements to runWrite, which executes them in one transaction through run; run
 * merely counts failures per thread, and runWrite compares that count to choose between commit and
 * rollback. Writes whose figures are watched then queue a notification through announce. The main
 * path is addTimeSaved: it derives words, whole seconds and an estimate of the time saved, then
 * nests the single-counter methods in one outer write. On the reading side, getUnifiedStats
 * combines getStats with getLocalStats.
 */
#include "history/ActivityManager.h"

#include "core/Notifications.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <variant>

namespace {

// Runs one statement with its integer and text parameters in order; a failure is passed over, as every
// statement of the store is.
using Parameter = std::variant<qint64, QString>;

// Statements that failed on this thread; a write whose count grew rolls back. The writes run inside the
// connection's transaction on the calling thread, so the count needs no lock.
thread_local int failedStatements = 0;

// Callers need no checks after each statement, since runWrite judges the whole batch at its end. A
// result row counts as a failure too, so this suits only statements that return none. An UPDATE
// that matches no row still ends in SQLITE_DONE and passes as a success.
void run(sqlite3* db, const char* sql, std::initializer_list<Parameter> parameters = {}) {
    SqliteStatement statement(db, sql);
    if (!statement.isPrepared()) {
        ++failedStatements;
        return;
    }
    // SQLite numbers bound parameters from 1, while result columns start at 0.
    int position = 1;
    for (const Parameter& parameter : parameters) {
        if (const auto* number = std::get_if<qint64>(&parameter))
            statement.bindInt(position++, *number);
        else
            statement.bindText(position++, std::get<QString>(parameter));
    }
    if (statement.step() != SQLITE_DONE)
        ++failedStatements;
}

// The first column of the first row as an integer; 0 when there is none (a table not made yet counts
// nothing).
qint64 count(sqlite3* db, const char* sql) {
    SqliteStatement query(db, sql);
    if (!query.isPrepared() || query.step() != SQLITE_ROW)
        return 0;
    return query.int64(0);
}

// Words and recording time have no column default: a row first made by another counter holds NULL
// there, which every increment below treats as 0.
constexpr const char* ensureCounterRow =
    "INSERT OR IGNORE INTO activity_stats (id, word_count, recording_time_seconds) VALUES (1, 0, 0);";

} // namespace

ActivityManager::ActivityManager(DatabaseManager& database, UserDefaults& defaults, Clock& clock,
                                 NotificationCenter& notifications)
    : database_(database), defaults_(defaults), clock_(clock), notifications_(notifications) {}

ActivityManager::~ActivityManager() = default;

// Nesting works because failedStatements only grows: if an outer call began at 3 and a statement
// of an inner write fails, the outer call sees 4 and rolls back too, although the inner call
// returned nothing to it. Without a database the work is not run at all, and the caller simply
// carries on.
void ActivityManager::runWrite(const std::function<void()>& work) {
    if (!database_.db())
        return;
    // Read-then-write steps (the breakdown) must not interleave with another thread's. A failed statement
    // undoes the whole write, also an enclosing one: a count is kept wholly or not at all.
    const int before = failedStatements;
    const SqlResult written = database_.transaction([&]() -> SqlResult {
        work();
        if (failedStatements != before)
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(database_.db())));
        return {};
    });
    if (!written)
        qWarning().noquote() << "[ActivityManager] A statistics write failed and was undone:"
                             << written.error();
}

void ActivityManager::announce(const std::function<void(NotificationCenter&)>& post) {
    // The queued lambda holds the center and its own copy of post, but not this manager, so the
    // center must outlive the queued call.
    NotificationCenter& center = notifications_;
    // As the context object, mainThread_ decides which thread runs the call, and Qt drops calls
    // still pending when it is destroyed. Queuing even on that same thread keeps listeners out of
    // the transaction that is still open when addTimeSaved nests a notifying method.
    QMetaObject::invokeMethod(
        &mainThread_, [&center, post] { post(center); }, Qt::QueuedConnection);
}

double ActivityManager::typingSpeed() const {
    // A missing key reads as 0.0, and the comparison also turns away negative values and NaN, so
    // the result is above 0 and can be divided by.
    const double stored = defaults_.doubleValue(QString::fromLatin1(typingSpeedKey), 0.0);
    return stored > 0 ? stored : defaultTypingSpeed;
}

// The local date puts recordings at 23:30 and at 00:10 into different rows, as the user's calendar
// does. getDailyActivity parses this format and relies on its text order being date order, so the
// two must change together.
QString ActivityManager::dayKey() const {
    return clock_.now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

qint64 ActivityManager::countWords(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // In "Hello, world" the boundaries at 5 and 12 end words while those at 6 and 7 do not, which
    // gives 2. The finder returns -1 once it has passed the last boundary.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, trimmed);
    qint64 words = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        // A segment that is a word ends at a boundary marked as an item's end.
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem)
            ++words;
    }
    return words;
}

// At 45 words per minute, 90 words take 120 seconds to type; spoken in 30 they save 90, well above
// the floor of 15. Ten words spoken in 20 seconds give 13.3 - 20 = -6.7, so the floor of 10 is
// returned instead.
double ActivityManager::timeSavedEstimate(qint64 words, double duration, double wordsPerMinute) {
    if (!std::isfinite(duration) || duration < 0)
        duration = 0;
    const double speed = wordsPerMinute > 0 ? wordsPerMinute : defaultTypingSpeed;
    const double saved = double(words) / speed * 60.0 - duration;
    const double floor = duration * 0.5;
    return saved > floor ? saved : floor;
}

// Truncates, so 12.9 becomes 12. The ceiling works out at 2^53 - 1, so even 1024 capped values add
// up within a qint64. Infinity gives 0 rather than the ceiling, because the finiteness test comes
// first.
qint64 ActivityManager::wholeSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    // Far beyond any real figure; keeps the sums of a lifetime inside 64 bits.
    constexpr double ceiling = double(std::numeric_limits<qint64>::max() / 1024);
    return qint64(std::min(seconds, ceiling));
}

// One transaction makes the figures belong to the same moment, and it also covers the write that
// the task counters may need. Fields without a source here keep their defaults, among them
// transcriptionsCount, which getUnifiedStats fills in.
ActivityStats ActivityManager::getStats() {
    sqlite3* db = database_.db();
    ActivityStats stats;
    stats.lastRecordingDate = clock_.now();
    if (!db)
        return stats;
    database_.transaction([&]() -> SqlResult {
        const qint64 notes = count(db, "SELECT COUNT(*) FROM notes;");
        stats.noteListsCount = count(db, "SELECT COUNT(*) FROM note_lists;");
        stats.taskListsCount = count(db, "SELECT COUNT(*) FROM task_lists;");
        qint64 tasksTotal = 0;
        qint64 tasksDone = 0;
        {
            // Tasks count only inside a list, as the task store sees them.
            SqliteStatement tasks(db, "SELECT COUNT(*), COALESCE(SUM(status = 'Done'), 0) FROM tasks "
                                      "WHERE list_id IN (SELECT id FROM task_lists);");
            // The comparison in the query yields 1 or 0, so its sum is the number of finished
            // tasks; over no rows SUM is NULL, hence the COALESCE.
            if (tasks.isPrepared() && tasks.step() == SQLITE_ROW) {
                tasksTotal = tasks.int64(0);
                tasksDone = tasks.int64(1);
            }
        }

        // These zeros and the "{}" below are what remains when row 1 does not exist yet.
        qint64 columns[7] = {};
        QByteArray breakdownText = "{}";
        {
            SqliteStatement row(db,
                                "SELECT word_count, recording_time_seconds, prompts_used, ai_credits_used, "
                                "tasks_created, tasks_completed, time_saved_total_seconds, "
                                "time_saved_breakdown FROM activity_stats WHERE id = 1;");
            if (row.isPrepared() && row.step() == SQLITE_ROW) {
                // Columns 0 to 6 are the integers and 7 is the breakdown text. The SELECT list,
                // this bound and the names bound from the array below must keep the same order, or
                // counters swap places silently.
                for (int column = 0; column < 7; ++column)
                    columns[column] = row.int64(column);
                breakdownText = row.textOr(7, QStringLiteral("{}")).toUtf8();
            }
        }
        const auto [words, recorded, promptsUsed, credits, created, completed, totalSaved] = columns;

        stats.wordCount = words;
        stats.recordingTimeSeconds = recorded;
        stats.timesSaved = totalSaved;
        stats.promptsUsage = {.total = notes, .used = promptsUsed};
        stats.aiCreditsUsed = credits;
        stats.tasks = {.created = created, .completed = completed};
        // Counters that never saw the task store take its counts once.
        if ((created == 0 || completed == 0) && (tasksTotal > 0 || tasksDone > 0)) {
            // Called without runWrite because the surrounding transaction is already open. With 0
            // stored and 12 tasks of which 5 are done, 12 and 5 are written and also returned by
            // this same call.
            storeTaskStats(tasksTotal, tasksDone);
            stats.tasks = {.created = tasksTotal, .completed = tasksDone};
        }
        // A "{}" lacks the required members, so fromJson gives nothing and the stored total is
        // shown as base transcription time: 300 seconds become 300 in total, 300 base and 0 for
        // credits.
        stats.timeSavedBreakdown = TimeSavedBreakdown::fromJson(breakdownText)
                                       .value_or(TimeSavedBreakdown{totalSaved, totalSaved, 0, {}});
        return {};
    });
    return stats;
}

// Takes just two fields of the record and ignores the others. A missing row 1 does not count as a
// failed statement.
void ActivityManager::updateStats(const ActivityStats& stats) {
    runWrite([&] {
        run(database_.db(),
            "UPDATE activity_stats SET word_count = ?, recording_time_seconds = ? WHERE id = 1;",
            {stats.wordCount, stats.recordingTimeSeconds});
    });
}

void ActivityManager::incrementWordCount(qint64 words) {
    runWrite([&] {
        // The row must exist first, as an UPDATE alone would change nothing; OR IGNORE leaves the
        // counters of an existing row as they are.
        run(database_.db(), ensureCounterRow);
        // Adding inside SQL means no value read earlier is written back stale. NULL + 5 is NULL in
        // SQL, so without COALESCE a counter that starts as NULL would never move.
        run(database_.db(),
            "UPDATE activity_stats SET word_count = COALESCE(word_count, 0) + ? WHERE id = 1;", {words});
    });
    announce([](NotificationCenter& center) { center.post(Notifications::transcriptionHistoryUpdated); });
}

void ActivityManager::incrementRecordingTime(qint64 seconds) {
    runWrite([&] {
        run(database_.db(), ensureCounterRow);
        run(database_.db(),
            "UPDATE activity_stats SET recording_time_seconds = COALESCE(recording_time_seconds, 0) + ? "
            "WHERE id = 1;",
            {seconds});
    });
}

void ActivityManager::incrementTranscriptionsCount(qint64 count) {
    runWrite([&] {
        run(database_.db(), "INSERT OR IGNORE INTO activity_stats (id, transcriptions_count) VALUES (1, 0);");
        run(database_.db(),
            "UPDATE activity_stats SET transcriptions_count = COALESCE(transcriptions_count, 0) + ? "
            "WHERE id = 1;",
            {count});
    });
}

void ActivityManager::incrementPromptsUsed(qint64 count) {
    runWrite([&] {
        run(database_.db(), ensureCounterRow);
        run(database_.db(),
            "UPDATE activity_stats SET prompts_used = COALESCE(prompts_used, 0) + ? WHERE id = 1;", {count});
    });
}

void ActivityManager::incrementNotesUsed(qint64 count) {
    runWrite([&] {
        run(database_.db(), ensureCounterRow);
        run(database_.db(),
            "UPDATE activity_stats SET notes_used = COALESCE(notes_used, 0) + ? WHERE id = 1;", {count});
    });
}

// Sets both counters outright instead of adding to them. It opens no transaction itself: its
// callers, getStats and setTaskStats, already hold one.
void ActivityManager::storeTaskStats(qint64 created, qint64 completed) {
    run(database_.db(),
        "INSERT OR IGNORE INTO activity_stats (id, tasks_created, tasks_completed) VALUES (1, 0, 0);");
    run(database_.db(), "UPDATE activity_stats SET tasks_created = ?, tasks_completed = ? WHERE id = 1;",
        {created, completed});
}

void ActivityManager::setTaskStats(qint64 created, qint64 completed, bool notify) {
    // Tested here as well as in runWrite so that no notification goes out when there is no
    // database.
    if (!database_.db())
        return;
    runWrite([&] { storeTaskStats(created, completed); });
    if (notify)
        announce([](NotificationCenter& center) { center.post(Notifications::tasksStatsUpdated); });
}

void ActivityManager::addAICreditsUsed(qint64 credits) {
    runWrite([&] {
        run(database_.db(), "INSERT OR IGNORE INTO activity_stats (id, ai_credits_used) VALUES (1, 0);");
        run(database_.db(),
            "UPDATE activity_stats SET ai_credits_used = COALESCE(ai_credits_used, 0) + ? WHERE id = 1;",
            {credits});
    });
    announce([](NotificationCenter& center) { center.post(Notifications::aiCreditsUsedUpdated); });
}

// Total and breakdown change in one statement, so a reader never meets one without the other. Both
// are stored as given; the caller keeps totalSeconds and the breakdown in step.
void ActivityManager::updateTimeSaved(qint64 totalSeconds, const TimeSavedBreakdown& breakdown) {
    runWrite([&] {
        run(database_.db(), "INSERT OR IGNORE INTO activity_stats (id, time_saved_total_seconds, "
                            "time_saved_breakdown) VALUES (1, 0, '{}');");
        run(database_.db(),
            "UPDATE activity_stats SET time_saved_total_seconds = ?, time_saved_breakdown = ? WHERE id = 1;",
            {totalSeconds, QString::fromUtf8(breakdown.toJson())});
    });
    announce([](NotificationCenter& center) { center.post(Notifications::transcriptionHistoryUpdated); });
}

// Both columns grow by the same number of seconds. getStats reads time_saved_total_seconds, and
// that is what it returns as timesSaved.
void ActivityManager::incrementTimeSaved(qint64 seconds) {
    runWrite([&] {
        run(database_.db(), "INSERT OR IGNORE INTO activity_stats (id, times_saved, "
                            "time_saved_total_seconds) VALUES (1, 0, 0);");
        run(database_.db(),
            "UPDATE activity_stats SET times_saved = COALESCE(times_saved, 0) + ?, time_saved_total_seconds "
            "= "
            "COALESCE(time_saved_total_seconds, 0) + ? WHERE id = 1;",
            {seconds, seconds});
    });
}

// The JSON is parsed, changed and written back, so the read and the write must share one
// transaction. Only the total and the base part grow; credit seconds and map entries are carried
// over. NULL or unreadable text starts from zeros, so adding 40 then leaves 40 in both.
void ActivityManager::updateTimeSavedBreakdown(qint64 seconds) {
    runWrite([&] {
        sqlite3* db = database_.db();
        TimeSavedBreakdown breakdown;
        {
            SqliteStatement row(db, "SELECT time_saved_breakdown FROM activity_stats WHERE id = 1;");
            if (row.isPrepared() && row.step() == SQLITE_ROW) {
                if (const auto text = row.text(0))
                    breakdown = TimeSavedBreakdown::fromJson(text->toUtf8()).value_or(TimeSavedBreakdown{});
            }
        }
        breakdown.totalSeconds += seconds;
        breakdown.baseTranscriptionSeconds += seconds;
        run(db, "UPDATE activity_stats SET time_saved_breakdown = ? WHERE id = 1;",
            {QString::fromUtf8(breakdown.toJson())});
    });
}

// One upsert serves both the first recording of a day and later ones, which needs date to be
// unique in the table. With 100 words and 3 transcriptions stored, a call with 20 words leaves 120
// and 4; "excluded" names the values the INSERT offered. The conflict branch leaves created_at
// alone, so it keeps the time of the day's first recording.
void ActivityManager::recordDailyActivity(qint64 words, qint64 secondsSaved, qint64 secondsRecorded) {
    if (!database_.db())
        return;
    const QString stamp = clock_.now().toUTC().toString(Qt::ISODate);
    runWrite([&] {
        run(database_.db(),
            "INSERT INTO daily_activity (date, word_count, time_saved_seconds, transcriptions_count, "
            "recording_time_seconds, created_at, updated_at) VALUES (?, ?, ?, 1, ?, ?, ?) "
            "ON CONFLICT(date) DO UPDATE SET word_count = word_count + excluded.word_count, "
            "time_saved_seconds = time_saved_seconds + excluded.time_saved_seconds, "
            "transcriptions_count = transcriptions_count + 1, "
            "recording_time_seconds = recording_time_seconds + excluded.recording_time_seconds, "
            "updated_at = excluded.updated_at;",
            {dayKey(), words, secondsSaved, secondsRecorded, stamp, stamp});
    });
    announce([](NotificationCenter& center) { center.post(Notifications::dailyActivityUpdated); });
}

// The limit counts rows, not calendar days: with gaps, 7 rows can reach back further than a week.
// Descending order lets the limit pick the newest rows, and prepending turns them round.
QList<DailyActivityData> ActivityManager::getDailyActivity(int days) {
    QList<DailyActivityData> result;
    SqliteStatement query(database_.db(),
                          "SELECT date, word_count, time_saved_seconds, transcriptions_count, "
                          "recording_time_seconds FROM daily_activity ORDER BY date DESC LIMIT ?;");
    if (!query.isPrepared())
        return result;
    query.bindInt(1, days);
    while (query.step() == SQLITE_ROW) {
        const QDate day = QDate::fromString(query.textOr(0, {}), QStringLiteral("yyyy-MM-dd"));
        // A row whose date does not parse is left out, although it has used up one place of the
        // limit.
        if (!day.isValid())
            continue;
        result.prepend(DailyActivityData{.date = day.startOfDay(),
                                         .wordCount = query.int64(1),
                                         .timeSavedSeconds = query.int64(2),
                                         .transcriptionsCount = query.int64(3),
                                         .recordingTimeSeconds = query.int64(4)});
    }
    return result;
}

// The lifetime counters in activity_stats keep their sums.
void ActivityManager::clearDailyActivity() {
    if (!database_.db())
        return;
    runWrite([&] { run(database_.db(), "DELETE FROM daily_activity;"); });
    announce([](NotificationCenter& center) { center.post(Notifications::dailyActivityUpdated); });
}

// The estimate uses the exact duration and is truncated afterwards: 90 words in 30.6 seconds at 45
// words per minute give 120 - 30.6 = 89.4, stored as 89 saved and 30 recorded.
void ActivityManager::addTimeSaved(const QString& text, double duration) {
    const qint64 words = countWords(text);
    const qint64 recorded = wholeSeconds(duration);
    const qint64 saved = wholeSeconds(timeSavedEstimate(words, duration, typingSpeed()));
    // One transaction for the whole count: a dictation is counted wholly or not at all, and one commit
    // costs the GUI thread far less than ten.
    runWrite([&] {
        // The counter increments run before updateTimeSavedBreakdown because they create row 1,
        // which that method only updates.
        incrementWordCount(words);
        incrementRecordingTime(recorded);
        incrementTranscriptionsCount(1);
        incrementTimeSaved(saved);
        updateTimeSavedBreakdown(saved);
        recordDailyActivity(words, saved, recorded);
    });
    if (!database_.db())
        incrementWordCount(words); // announces even without a database
    announce([](NotificationCenter& center) { center.post(Notifications::transcriptionHistoryUpdated); });
}

// Comparing lengths with and without spaces counts the spaces, and one more gives the words: "one
// two three" is 13 - 11 + 1 = 3. An aggregate query returns a row even for an empty history, so
// that case gives zeros, while nullopt means the query could not run. The estimate is made once
// over the sums, so its half-duration floor applies to the total and not to single transcriptions.
std::optional<ActivityManager::LocalStats> ActivityManager::getLocalStats() {
    SqliteStatement query(
        database_.db(),
        "SELECT COUNT(*), COALESCE(SUM(LENGTH(text) - LENGTH(REPLACE(text, ' ', '')) + 1), 0), "
        "COALESCE(SUM(duration), 0) FROM local_transcriptions WHERE source = 'local';");
    if (!query.isPrepared() || query.step() != SQLITE_ROW)
        return std::nullopt;
    const qint64 words = query.int64(1);
    const double duration = query.real(2);
    return LocalStats{.wordCount = words,
                      .timeSavedSeconds = wholeSeconds(timeSavedEstimate(words, duration, typingSpeed())),
                      .transcriptionsCount = query.int64(0)};
}

// As getStats leaves transcriptionsCount at 0, the result is just the number of local rows, or 0
// when that query fails.
ActivityStats ActivityManager::getUnifiedStats() {
    ActivityStats stats = getStats();
    // Every saved transcription was already counted by addTimeSaved; adding the local history's sums as
    // well would count each local dictation twice. Only the number of local rows is taken from there.
    if (const auto local = getLocalStats())
        stats.transcriptionsCount += local->transcriptionsCount;
    return stats;
}

void ActivityManager::resetStatistics() {
    if (!database_.db())
        return;
    // Statistics only: the history rows and their recordings are the user's data, not counters.
    runWrite([&] {
        // Recording time, transcriptions, prompts, notes, tasks and credits keep their values. The
        // breakdown is written as complete JSON full of zeros, which fromJson accepts, so getStats
        // needs no fallback afterwards.
        run(database_.db(),
            "UPDATE activity_stats SET word_count = 0, times_saved = 0, time_saved_total_seconds = 0, "
            "time_saved_breakdown = ? WHERE id = 1;",
            {QString::fromUtf8(TimeSavedBreakdown{}.toJson())});
        run(database_.db(), "DELETE FROM daily_activity;");
    });
    // A single queued call posts all three, so listeners hear them in this order within one turn
    // of the event loop.
    announce([](NotificationCenter& center) {
        center.post(Notifications::transcriptionHistoryUpdated);
        center.post(Notifications::dailyActivityUpdated);
        center.post(Notifications::userProfileUpdated);
    });
}
