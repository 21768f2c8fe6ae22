#pragma once

#include "history/ActivityStats.h"

#include <QLatin1String>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Clock;
class DatabaseManager;
class NotificationCenter;
class UserDefaults;

// The usage statistics: one row of lifetime counters (activity_stats, id 1) and one row per local day
// (daily_activity, keyed "yyyy-MM-dd"), both made by the schema steps.
//
// Every operation runs synchronously on the caller's thread, any thread, each inside one transaction of
// the shared connection, so counters read and rewritten by two threads never lose an update. Failures are
// not reported: the readings then give zeros or nothing. Changes are announced on the main thread on a
// later turn of its event loop, after the operation has returned.
class ActivityManager {
public:
    // Must be made on the main thread: announcements are queued to the thread it was made on.
    ActivityManager(DatabaseManager& database, UserDefaults& defaults, Clock& clock,
                    NotificationCenter& notifications);
    virtual ~ActivityManager();
    ActivityManager(const ActivityManager&) = delete;
    ActivityManager& operator=(const ActivityManager&) = delete;

    static constexpr const char* typingSpeedKey = "userTypingSpeedWPM";
    static constexpr double defaultTypingSpeed = 45.0; // words per minute

    // The lifetime record: the counters of row 1 with the notes and tasks counted in their tables. When
    // row 1 holds no task counts yet but tasks exist, their counts are stored first (without notice).
    virtual ActivityStats getStats();
    // Overwrites word count and recording time of an existing row 1; makes no row.
    virtual void updateStats(const ActivityStats& stats);
    virtual void incrementWordCount(qint64 words);
    virtual void incrementRecordingTime(qint64 seconds);
    virtual void incrementPromptsUsed(qint64 count);
    virtual void incrementNotesUsed(qint64 count);
    // Stores the task store's counts; announces "TasksStatsUpdated" when notify is true.
    virtual void setTaskStats(qint64 created, qint64 completed, bool notify);
    virtual void addAICreditsUsed(qint64 credits);
    virtual void updateTimeSaved(qint64 totalSeconds, const TimeSavedBreakdown& breakdown);
    // Adds one transcription to today's row.
    virtual void recordDailyActivity(qint64 words, qint64 secondsSaved, qint64 secondsRecorded);
    // The most recent rows, oldest first; days without a row are absent.
    virtual QList<DailyActivityData> getDailyActivity(int days);
    virtual void clearDailyActivity();
    // Counts one saved transcription: words, recording time, the transcription, the time saved and its
    // breakdown, and today's row.
    virtual void addTimeSaved(const QString& text, double duration);
    // What the activity screen shows: the counters of getStats with the number of local history rows.
    virtual ActivityStats getUnifiedStats();
    // Zeroes words and time saved and deletes the daily rows. The history and its recordings stay.
    virtual void resetStatistics();

    void incrementTranscriptionsCount(qint64 count);
    void incrementTimeSaved(qint64 seconds);
    void updateTimeSavedBreakdown(qint64 seconds);

    // Totals of the history rows dictated locally; nothing without a database.
    struct LocalStats {
        qint64 wordCount = 0;
        qint64 timeSavedSeconds = 0;
        qint64 transcriptionsCount = 0;
    };
    std::optional<LocalStats> getLocalStats();

    // Words as a reader counts them: Unicode word segments, without the spaces and punctuation between.
    static qint64 countWords(const QString& text);
    // Seconds saved against typing the words at wordsPerMinute (45 when not above 0); never below half
    // the duration. A duration that is not a finite, non-negative number counts as 0.
    static double timeSavedEstimate(qint64 words, double duration, double wordsPerMinute);
    // Whole seconds of a non-negative amount, truncated; 0 for anything else.
    static qint64 wholeSeconds(double seconds);

private:
    double typingSpeed() const;
    QString dayKey() const;
    void runWrite(const std::function<void()>& work);
    void storeTaskStats(qint64 created, qint64 completed);
    // Runs post on the main thread on a later turn of its event loop.
    void announce(const std::function<void(NotificationCenter&)>& post);

    DatabaseManager& database_;
    UserDefaults& defaults_;
    Clock& clock_;
    NotificationCenter& notifications_;
    QObject mainThread_; // announcements are queued to its thread
};
