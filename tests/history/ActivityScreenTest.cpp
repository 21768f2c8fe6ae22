/*
 * Tests the activity screen and the plain functions behind it: figure texts, chart window, date
 * ranges and whole-file copies. The screen tests use a real store and a notification centre, while
 * the file panels and the note and task callbacks are scripted by the fixture. A change travels
 * from the store through a queued notification to a reload in the view, so the tests call settle()
 * before they compare reloaded data. What the screen does at once, such as showing zeros after a
 * reset or an error alert, is checked without settling.
 */
#include "core/Notifications.h"
#include "history/ActivityManager.h"
#include "history/DateRange.h"
#include "history/views/ActivityFigures.h"
#include "history/views/ActivityView.h"
#include "history/views/FilePanels.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "support/FakeClock.h"
#include "support/SqlProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Panels that answer at once with the path a test chose (nothing: cancelled).
class ScriptedPanels final : public FilePanels {
public:
    std::optional<QString> answer;
    QList<Save> saves;
    QList<Open> opens;
    // Records the request, then calls done before returning, so an export or import is complete
    // when the view's method returns and tests can check at once.
    void chooseSaveLocation(const Save& panel, Chosen done) override {
        saves.append(panel);
        done(answer);
    }
    void chooseFileToOpen(const Open& panel, Chosen done) override {
        opens.append(panel);
        done(answer);
    }
};

DailyActivityData day(const QDate& date, qint64 words) {
    return {.date = date.startOfDay(), .wordCount = words};
}

// The error alert the screen shows, if any.
QString shownError(QWidget* screen) {
    // The alerts are children of the screen and are looked up while open, so the screen must not
    // block on them. Tests delete a checked alert, or the next lookup could find the old one.
    for (QMessageBox* box : screen->findChildren<QMessageBox*>())
        if (box->isVisible())
            return box->windowTitle() + ": " + box->text();
    return {};
}

} // namespace

TEST(ActivityTexts, DurationsCountHoursWithoutDays) {
    // Hours keep growing past a day and past two digits: 360000 s is 100 h, while 86399 s is a
    // second short of 24.
    for (const auto& [seconds, text] : std::vector<std::pair<qint64, QString>>{{0, "00h 00m 00s"},
                                                                               {59, "00h 00m 59s"},
                                                                               {3661, "01h 01m 01s"},
                                                                               {86399, "23h 59m 59s"},
                                                                               {360000, "100h 00m 00s"}}) {
        EXPECT_EQ(ActivityFigures::durationText(seconds), text) << seconds;
    }
    EXPECT_EQ(ActivityFigures::wordCountText(1), "1 words");
    EXPECT_EQ(ActivityFigures::wordCountText(1234567), "1234567 words");
}

TEST(ActivityTexts, CompletionRateTruncatesAndIsNotClamped) {
    // Truncation works on the floating-point value: 29 of 100 comes out just under 29 and is shown
    // as 28%. 3 done of 2 created stays 150%, and with no task created the rate is 0% instead of a
    // division by zero.
    for (const auto& [created, completed, text] : std::vector<std::tuple<qint64, qint64, QString>>{
             {3, 2, "66%"}, {100, 29, "28%"}, {2, 3, "150%"}, {0, 5, "0%"}, {4, 4, "100%"}}) {
        EXPECT_EQ(ActivityFigures::completionRateText({created, completed}), "Task completion rate: " + text)
            << created << "/" << completed;
    }
    ActivityStats stats;
    stats.noteListsCount = 2;
    stats.promptsUsage.total = 12345;
    stats.taskListsCount = 1;
    stats.tasks.created = 7;
    EXPECT_EQ(ActivityFigures::notesValueText(stats), "projects 2, notes 12345");
    EXPECT_EQ(ActivityFigures::tasksValueText(stats), "lists 1, tasks 7");
    EXPECT_EQ(ActivityFigures::quickLinkSymbol("Manage Tasks"), "checklist.checked");
    EXPECT_EQ(ActivityFigures::quickLinkSymbol("manage tasks"), "doc.text.fill");
}

TEST(ActivityChart, TheWindowIsTheLastFourteenDaysWithZeroDaysFilledIn) {
    const QDateTime now(QDate(2026, 3, 20), QTime(15, 0));
    const QDate today = now.date();
    // Newest first, with a day long gone: order does not matter and the old day is not drawn.
    const QList<DailyActivityData> window = ActivityFigures::chartData(
        {day(today, 250), day(today.addDays(-13), 7), day(today.addDays(-20), 999)}, now);
    ASSERT_EQ(window.size(), 14);
    EXPECT_EQ(window.first().date.date(), today.addDays(-13));
    EXPECT_EQ(window.first().wordCount, 7);
    EXPECT_EQ(window.last().date.date(), today);
    EXPECT_EQ(window.last().wordCount, 250);
    // The window starts at today - 13, so index 5 is today - 8, a day with no row.
    EXPECT_EQ(window[5].wordCount, 0);
    // The top is the next hundred strictly above the largest value: 250 gives 300 and an exact 100
    // gives 200. With no data it is still 100, so the axis keeps a height.
    EXPECT_EQ(ActivityFigures::yAxisMaximum(window), 300);

    for (const auto& [largest, top] :
         std::vector<std::pair<qint64, qint64>>{{0, 100}, {99, 100}, {100, 200}, {250, 300}})
        EXPECT_EQ(ActivityFigures::yAxisMaximum({day(today, largest)}), top) << largest;
    EXPECT_EQ(ActivityFigures::yAxisMaximum({}), 100);
}

TEST(HistoryDateRange, BoundsFollowTheLocalCalendarAndTheCurrentClockTime) {
    const QDateTime now(QDate(2026, 3, 20), QTime(15, 0));
    const QDateTime startOfToday = now.date().startOfDay();
    const QDateTime lateYesterday = startOfToday.addMSecs(-500); // 23:59:59.5
    // interval() is dereferenced here, so DateRange::all, which has no interval, must not be
    // passed.
    const auto in = [&](DateRange range, const QDateTime& moment) {
        return DateRanges::interval(range, now)->contains(moment);
    };
    EXPECT_TRUE(in(DateRange::today, startOfToday));
    // Half a second before midnight falls in neither range: yesterday ends before that moment and
    // today starts after it.
    EXPECT_FALSE(in(DateRange::today, lateYesterday));
    EXPECT_FALSE(in(DateRange::yesterday, lateYesterday));
    EXPECT_TRUE(in(DateRange::yesterday, startOfToday.addDays(-1)));
    EXPECT_FALSE(in(DateRange::today, now.addSecs(60))) << "a future row shows only under All Time";
    // The week is cut at the clock time and not at midnight: with now at 15:00, 14:59 seven days
    // ago is out and 16:00 is in.
    EXPECT_FALSE(in(DateRange::lastWeek, now.addDays(-7).addSecs(-60)));
    EXPECT_TRUE(in(DateRange::lastWeek, now.addDays(-7).addSecs(3600)));
    EXPECT_FALSE(DateRanges::interval(DateRange::all, now));
    EXPECT_EQ(fromRawValue<DateRange>(QString("Last 30 Days")), DateRange::lastMonth);
}

// copyWhole and writeWhole give a value that tests false on success and true on failure, so
// EXPECT_FALSE here means the call went well.
TEST(HistoryFiles, ACopyNeverLosesTheRecordingAndReplacesTheTargetWhole) {
    QTemporaryDir folder;
    const QString recording = folder.filePath("audio.wav");
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF-recording");
    }
    EXPECT_FALSE(FileTransfer::copyWhole(recording, recording)) << "onto itself: nothing to do";
    // The same file spelled another way, which a plain comparison of the two strings would miss.
    // Opening it as a target would empty the recording.
    EXPECT_FALSE(FileTransfer::copyWhole(recording, folder.filePath("./audio.wav")));
    QFile kept(recording);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "RIFF-recording");

    const QString target = folder.filePath("copy.wav");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Longer than the 14 bytes copied over it, so a tail left from the old file would show.
        old.write("an older and longer file that must go");
    }
    EXPECT_FALSE(FileTransfer::copyWhole(recording, target));
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "RIFF-recording");

    EXPECT_TRUE(FileTransfer::copyWhole(folder.filePath("missing.wav"), target));
    EXPECT_TRUE(FileTransfer::writeWhole(folder.filePath("no/such/folder/x.json"), "[]"));
}

namespace {

class ActivityScreen : public ::testing::Test {
protected:
    // Built from top to bottom, so the view comes last, after the store, the panels and the clock
    // it refers to, and is destroyed first.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.conf")};
    SharedInstance<UserDefaults>::Registration sharedDefaults{defaults};
    NotificationCenter notifications;
    SharedInstance<NotificationCenter>::Registration sharedNotifications{notifications};
    DatabaseManager database{folder.path()};
    FakeClock clock{QDateTime(QDate(2026, 3, 20), QTime(10, 0))};
    ActivityManager activity{database, defaults, clock, notifications};
    ScriptedPanels panels;
    QList<QByteArray> imported;
    bool importSucceeds = true;
    std::optional<QByteArray> notesExport = QByteArray("[]");
    // The callbacks capture the fixture and read notesExport and importSucceeds when called, so a
    // test can change both after the view is built.
    ActivityView view{ActivityEnvironment{.activity = activity,
                                          .notifications = notifications,
                                          .panels = panels,
                                          .clock = clock,
                                          .exportNotes = [this] { return notesExport; },
                                          .importNotes =
                                              [this](const QByteArray& bytes) {
                                                  imported.append(bytes);
                                                  return importSucceeds;
                                              },
                                          .exportTasks = [] { return std::optional<QByteArray>("[]"); },
                                          .importTasks = [](const QByteArray&) { return true; },
                                          .openNotes = {},
                                          .openTasks = {},
                                          .refreshProfile = {}}};

    // Several passes, because handling one announcement may queue a reload for a later turn.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Returns the loads of the figures and of the chart caused by one notification. Settling first
    // keeps loads still queued from earlier steps out of the difference.
    std::pair<int, int> loadsAfter(const QString& name) {
        settle();
        const int stats = view.statsLoads();
        const int daily = view.dailyLoads();
        notifications.post(name);
        settle();
        return {view.statsLoads() - stats, view.dailyLoads() - daily};
    }
    // The file is closed when the function returns, so its bytes are written out before the path
    // is used.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
};

} // namespace

TEST_F(ActivityScreen, EachNotificationReloadsOnlyWhatItNamesOncePerTurn) {
    view.loadActivityData();
    EXPECT_TRUE(view.isDataLoaded());
    using Loads = std::pair<int, int>;
    EXPECT_EQ(loadsAfter(Notifications::transcriptionHistoryUpdated), Loads(1, 1));
    EXPECT_EQ(loadsAfter(Notifications::dailyActivityUpdated), Loads(0, 1));
    for (const QString& name :
         {QString(Notifications::promptUsed), QString(Notifications::aiCreditsUsedUpdated),
          QString(Notifications::tasksStatsUpdated), QString(Notifications::userProfileUpdated)})
        EXPECT_EQ(loadsAfter(name), Loads(1, 0)) << name.toStdString();

    // One dictation announces three times; the screen reads each figure once.
    settle();
    const int stats = view.statsLoads();
    const int daily = view.dailyLoads();
    activity.addTimeSaved("one two three", 3.0);
    settle();
    // The store posts the history notification twice and the daily one once, and both kinds reload
    // the chart, so without merging it would load three times.
    EXPECT_EQ(view.statsLoads() - stats, 1);
    EXPECT_EQ(view.dailyLoads() - daily, 1);
    EXPECT_EQ(view.stats().wordCount, 3);
    ASSERT_EQ(view.dailyActivityData().size(), 1);
}

TEST_F(ActivityScreen, TheChartAndTheCardsKeepTheirGapsInAShortOrATallWindow) {
    // Inside a window, as in the program, where the window's size and not the screen's wish decides.
    QWidget window;
    view.setParent(&window);
    const auto release = qScopeGuard([&] { view.setParent(nullptr); }); // the fixture owns the view
    window.show();
    view.loadActivityData();
    for (const int height : {480, 560, 640, 900}) {
        window.resize(780, height);
        view.setGeometry(window.rect());
        settle();
        // The chart's place, the word count card and the two lower cards: the view's own blocks.
        const QScrollArea* scroll = view.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* content = scroll->widget();
        QList<QRect> blocks;
        // Only the direct children are blocks. The widgets inside them are gathered into the
        // block's rectangle below, in the coordinates of content.
        for (const QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisible())
                continue;
            // What the block draws: a squeezed place can hold a chart taller than itself.
            QRect drawn = child->geometry();
            for (const QWidget* inner : child->findChildren<QWidget*>()) {
                if (inner->isVisible())
                    drawn |= QRect(inner->mapTo(content, QPoint(0, 0)), inner->size());
            }
            blocks << drawn;
        }
        ASSERT_EQ(blocks.size(), 4) << height;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            for (qsizetype j = i + 1; j < blocks.size(); ++j) {
                const QRect& a = blocks.at(i);
                const QRect& b = blocks.at(j);
                // Growing one rectangle by 15 pixels on each side demands a gap of at least 15
                // between any two blocks, across or down.
                EXPECT_FALSE(a.adjusted(-15, -15, 15, 15).intersects(b))
                    << height << ": " << a.y() << "-" << a.bottom() << " and " << b.y() << "-" << b.bottom();
            }
        }
    }
}

TEST_F(ActivityScreen, ResetShowsZeroAtOnceAndEmptiesTheChartWhenTheStoreAnnounces) {
    activity.addTimeSaved(QString("word ").repeated(90), 10.0);
    view.loadActivityData();
    ASSERT_EQ(view.stats().wordCount, 90);
    view.resetStatisticsAction();
    // Checked before any event is processed, so the view clears these itself. The chart still
    // holds its day and is emptied only by the reload that the announcement triggers.
    EXPECT_EQ(view.stats().wordCount, 0);
    EXPECT_EQ(view.stats().timeSavedBreakdown.totalSeconds, 0);
    EXPECT_EQ(view.dailyActivityData().size(), 1);
    settle();
    EXPECT_TRUE(view.dailyActivityData().isEmpty());
}

TEST_F(ActivityScreen, ExportsAreWrittenWholeOrReportedAsFailures) {
    const QString target = folder.filePath("notes.json");
    panels.answer = target;
    notesExport = QByteArray(R"([{"noteText":"kept"}])");
    view.exportNotes();
    ASSERT_EQ(panels.saves.size(), 1);
    EXPECT_EQ(panels.saves.first().fileName, "corvellan_notes.json");
    EXPECT_EQ(panels.saves.first().title, "Export Notes");
    EXPECT_EQ(panels.saves.first().defaultSuffix, "json"); // a name typed without it still imports
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), *notesExport);
    EXPECT_TRUE(shownError(&view).isEmpty());

    // Nothing to write: no panel, an error. A file that cannot be written: an error, not silence.
    notesExport.reset();
    // The missing export is noticed before the panel opens, so the count of panels stays at 1.
    view.exportNotes();
    EXPECT_EQ(panels.saves.size(), 1);
    EXPECT_EQ(shownError(&view), "Error: Failed to export notes.");
    qDeleteAll(view.findChildren<QMessageBox*>());
    notesExport = QByteArray("[]");
    // The folder does not exist, so the write fails after a location was chosen.
    panels.answer = folder.filePath("missing/folder/notes.json");
    view.exportNotes();
    EXPECT_EQ(shownError(&view), "Error: Failed to export notes.");
}

TEST_F(ActivityScreen, AnImportThatCannotBeReadNeverReachesTheStore) {
    panels.answer.reset();
    view.importNotes();
    EXPECT_EQ(panels.opens.first().nameFilters, (QStringList{"JSON (*.json)", "All files (*)"}));
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_TRUE(shownError(&view).isEmpty()) << "cancelled: nothing happens";

    // Two files that cannot be taken: one is absent, the other a single byte over the limit. In
    // both cases the callback must not be reached.
    for (const QString& path : {folder.filePath("missing.json"),
                                writeFile("huge.json", QByteArray(FileTransfer::largestImport + 1, ' '))}) {
        panels.answer = path;
        view.importNotes();
        EXPECT_TRUE(imported.isEmpty()) << path.toStdString();
        EXPECT_EQ(shownError(&view), "Error: Failed to import notes. Nothing was changed.");
        qDeleteAll(view.findChildren<QMessageBox*>());
    }

    panels.answer = writeFile("notes.json", "[]");
    // Now the bytes are read and handed over but the store refuses them; the user gets the same
    // message.
    importSucceeds = false;
    view.importNotes();
    EXPECT_EQ(imported, QList<QByteArray>{"[]"});
    EXPECT_EQ(shownError(&view), "Error: Failed to import notes. Nothing was changed.");
    qDeleteAll(view.findChildren<QMessageBox*>());

    // The stub for tasks always succeeds, so this error can only come from reading the file.
    panels.answer = folder.filePath("missing.json");
    view.importTasks();
    EXPECT_EQ(shownError(&view), "Error: Failed to import tasks. Nothing was changed.");
}
