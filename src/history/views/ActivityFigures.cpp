/*
 * Turns the numbers of a statistics record into label texts, and sparse daily rows into an
 * unbroken run of days with an axis top to match; nothing is kept between calls.
 */
#include "history/views/ActivityFigures.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cstdlib>

namespace ActivityFigures {

// 3725 gives "01h 02m 05s" and 360000 gives "100h 00m 00s". Division truncates toward zero, so
// each non-zero part of a negative total carries the sign: -3725 gives "-1h -2m -5s".
QString durationText(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    const auto two = [](qint64 value) {
        // "%02d": at least two digits; a negative value keeps its sign in front of the padding.
        QString digits =
            QString::number(std::llabs(value)).rightJustified(value < 0 ? 1 : 2, QLatin1Char('0'));
        return value < 0 ? QLatin1Char('-') + digits : digits;
    };
    return QStringLiteral("%1h %2m %3s").arg(two(hours), two(minutes), two(rest));
}

QString wordCountText(qint64 words) {
    return QString::number(words) + QStringLiteral(" words");
}

QString completionRateText(const TasksStats& tasks) {
    qint64 rate = 0;
    // Keeps a zero count out of the division. 2 of 3 gives 66 and 3 of 2 gives 150.
    if (tasks.created > 0)
        rate = qint64(double(tasks.completed) / double(tasks.created) * 100.0);
    return QStringLiteral("Task completion rate: %1%").arg(rate);
}

QString notesValueText(const ActivityStats& stats) {
    return QStringLiteral("projects %1, notes %2").arg(stats.noteListsCount).arg(stats.promptsUsage.total);
}

QString tasksValueText(const ActivityStats& stats) {
    return QStringLiteral("lists %1, tasks %2").arg(stats.taskListsCount).arg(stats.tasks.created);
}

QString quickLinkSymbol(const QString& linkText) {
    return linkText.contains(QStringLiteral("Tasks"), Qt::CaseSensitive) ? QStringLiteral("checklist.checked")
                                                                         : QStringLiteral("doc.text.fill");
}

QList<DailyActivityData> chartData(const QList<DailyActivityData>& rows, const QDateTime& now) {
    QHash<QDate, DailyActivityData> byDay;
    // Rows are keyed by local calendar day; a later row of the same day replaces the earlier one,
    // their counts are not added.
    for (const DailyActivityData& row : rows)
        byDay.insert(row.date.toLocalTime().date(), row);
    const QDateTime local = now.toLocalTime();
    QList<DailyActivityData> window;
    window.reserve(chartDays);
    // Counts from 13 days back to 0: on 20 March the window runs from 7 to 20 March.
    for (int back = chartDays - 1; back >= 0; --back) {
        const QDateTime day = local.addDays(-back);
        const auto found = byDay.constFind(day.date());
        window.append(found != byDay.cend() ? *found : DailyActivityData{.date = day});
    }
    return window;
}

qint64 yAxisMaximum(const QList<DailyActivityData>& window) {
    qint64 largest = 0;
    for (const DailyActivityData& row : window)
        largest = std::max(largest, row.wordCount);
    // Integer division drops the remainder before the step up: 0 gives 100, 250 gives 300, and 100
    // gives 200.
    return (largest / 100 + 1) * 100;
}

QString dayLabel(const QDateTime& date) {
    return QLocale().toString(date.toLocalTime(), QStringLiteral("dd MMM")).toUpper();
}

} // namespace ActivityFigures
