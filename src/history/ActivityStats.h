#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// The records the usage statistics travel in. Only TimeSavedBreakdown is ever stored (as JSON in
// activity_stats.time_saved_breakdown); the others live in memory.

// One entry of the breakdown's map; the program never makes one, it only keeps what the stored JSON holds.
struct AICreditsUsage {
    qint64 count = 0;
    qint64 secondsPerCredit = 0;
    qint64 totalSeconds = 0;
    double skillMultiplier = 0.0;
    QString displayName{};

    bool operator==(const AICreditsUsage&) const = default;
};

struct TimeSavedBreakdown {
    qint64 totalSeconds = 0;
    qint64 baseTranscriptionSeconds = 0;
    qint64 aiCreditsSeconds = 0;
    QMap<QString, AICreditsUsage> aiBreakdown{};

    bool operator==(const TimeSavedBreakdown&) const = default;

    // Compact UTF-8 JSON; the map's entries use snake-case member names.
    QByteArray toJson() const;
    // Every member is required with its type; '{}' and anything incomplete give nothing.
    static std::optional<TimeSavedBreakdown> fromJson(const QByteArray& json);
};

struct UsagePair {
    qint64 used = 0;
    qint64 limit = 0;
    bool operator==(const UsagePair&) const = default;
};

struct PromptsUsage {
    qint64 total = 0;
    qint64 used = 0;
    bool operator==(const PromptsUsage&) const = default;
};

struct TasksStats {
    qint64 created = 0;
    qint64 completed = 0;
    bool operator==(const TasksStats&) const = default;
};

// The lifetime figures the activity screen shows.
struct ActivityStats {
    qint64 wordCount = 0;
    qint64 recordingTimeSeconds = 0;
    qint64 timesSaved = 0; // seconds saved, not a count
    TimeSavedBreakdown timeSavedBreakdown{};
    qint64 transcriptionsCount = 0;
    UsagePair perplexityCalls{};
    PromptsUsage promptsUsage{}; // total: notes stored; used: the prompts-used counter
    qint64 parseTextFixes = 0;
    qint64 assistantEdits = 0;
    qint64 assistantCalls = 0;
    TasksStats tasks{};
    double accuracy = 0.0;
    QDateTime lastRecordingDate{}; // when the record was built
    QString activeProject{};
    QList<double> usageHistory{};
    qint64 aiCreditsUsed = 0;
    qint64 noteListsCount = 0;
    qint64 taskListsCount = 0;

    bool operator==(const ActivityStats&) const = default;
};

// One row of daily_activity. The id is made anew at every read and is not stored.
struct DailyActivityData {
    QUuid id = QUuid::createUuid();
    QDateTime date{}; // the start of the day in the local time zone
    qint64 wordCount = 0;
    qint64 timeSavedSeconds = 0;
    qint64 transcriptionsCount = 0;
    qint64 recordingTimeSeconds = 0;

    bool operator==(const DailyActivityData&) const = default;
};
