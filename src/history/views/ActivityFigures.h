#pragma once

#include "history/ActivityStats.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The texts and the chart window of the activity screen, computed from the statistics record at every
// redraw.
namespace ActivityFigures {

// "%02dh %02dm %02ds", hours not carried into days.
QString durationText(qint64 seconds);
// "<n> words", the same for every count.
QString wordCountText(qint64 words);
// "Task completion rate: <n>%", truncated, not clamped; 0 when nothing was created.
QString completionRateText(const TasksStats& tasks);
QString notesValueText(const ActivityStats& stats);
QString tasksValueText(const ActivityStats& stats);
// The symbol of a quick link, from its text (case-sensitive).
QString quickLinkSymbol(const QString& linkText);

inline constexpr int chartDays = 14;
// One row per day of the 14 days ending with now's day, oldest first; days without a row are zero rows.
QList<DailyActivityData> chartData(const QList<DailyActivityData>& rows, const QDateTime& now);
// The next multiple of 100 strictly above the largest word count; at least 100.
qint64 yAxisMaximum(const QList<DailyActivityData>& window);
// The value label of a day: "dd MMM" in upper case.
QString dayLabel(const QDateTime& date);

} // namespace ActivityFigures
