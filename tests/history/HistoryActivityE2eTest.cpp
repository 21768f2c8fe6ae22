// The program in the desktop session with a history and statistics already stored: the Activity tab's
// reset, confirmed with the keyboard, clears the statistics and keeps the history; Delete All on the History
// tab then removes every row and recording; the notes go out to a file and come back from it.
#include "core/StoredValue.h"
#include "history/ActivityManager.h"
#include "history/HistoryStore.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DataFolder.h"
#include "storage/DatabaseManager.h"
#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"
#include "support/FakeClock.h"
#include "support/Screenshots.h"
#include "support/SqlProbe.h"
#include "ui/Theme.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test runs the built program as a child process and works on the same data folder from
// outside: it seeds or reads the database file, presses controls through the accessibility tree,
// and waits for the effect to show in the tables or on disk.
class HistoryAndActivity : public ::testing::Test {
protected:
    // A failed ASSERT returns from the test body with the program still running, so it is ended
    // here. It gets ten seconds to close by itself before it is killed; a test that has already
    // ended it skips this.
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000))
                program.kill();
        }
    }

    // Two dictations in the history, one with its recording kept, and counted in the statistics.
    void storeHistory() {
        // These objects open the stored files in the test process. They are locals, so they are
        // gone before start() launches the program on the same data.
        DatabaseManager database(DataFolder::path());
        HistoryStore history(database);
        UserDefaults defaults(UserDefaults::defaultFilePath());
        NotificationCenter notifications;
        SharedInstance<NotificationCenter>::Registration shared(notifications);
        FakeClock clock{QDateTime::currentDateTime()};
        ActivityManager activity(database, defaults, clock, notifications);
        for (const QString& text :
             {QStringLiteral("The first dictation"), QStringLiteral("And a second one")}) {
            LocalTranscription record{.id = QUuid::createUuid(),
                                      .text = text,
                                      .duration = 3.0,
                                      .language = "en",
                                      .modelUsed = "Remote API",
                                      .createdAt = clock.now(),
                                      .updatedAt = clock.now()};
            // An empty recordingFolder marks the first pass of the loop, so only the first
            // dictation gets a recording. The tests later use the path to see whether the
            // recording is still there.
            if (recordingFolder.isEmpty()) {
                recordingFolder =
                    QDir(DataFolder::path()).filePath("recordings/" + StoredValue::uuidText(record.id));
                QDir().mkpath(recordingFolder);
                QFile audio(recordingFolder + "/audio.wav");
                // ASSERT leaves only this helper, not the test that called it, which is why
                // callers wrap storeHistory() in ASSERT_NO_FATAL_FAILURE.
                ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
                // The bytes are no real audio; the tests using this file only look at whether it
                // exists. The file is closed at the end of this block, before the row that refers
                // to it is saved.
                audio.write(QByteArray(4096, 'a'));
                record.audioFileURL = QUrl::fromLocalFile(audio.fileName());
            }
            ASSERT_TRUE(history.saveTranscription(record));
            activity.addTimeSaved(text, 3.0);
        }
    }

    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt on Linux normally exposes its accessibility tree only when assistive technology is
        // detected. This turns it on regardless, and the button presses depend on it.
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(CORVELLAN_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(5000));
    }

    // Retries until a press succeeds or the time runs out, so a button that appears late is still
    // found. It stops at the first success, so the button isn't pressed again.
    bool press(const QString& button, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return AccessibleWindows::pressButton(program.processId(), button); },
                               timeoutMs);
    }

    // Opens a new probe for each query, so a polling caller reads the database afresh every time.
    QString value(const QString& sql) { return SqlProbe(databasePath).value(sql); }

    // The main window (1020 points wide) as the screen shows it, and where it lies on the screen.
    std::pair<QImage, QRect> mainWindow() {
        const ProgramResult found =
            runProgram("xdotool", {"search", "--pid", QString::number(program.processId())});
        for (const QString& id : QString::fromUtf8(found.output).split('\n', Qt::SkipEmptyParts)) {
            const QString info = QString::fromUtf8(runProgram("xwininfo", {"-id", id.trimmed()}).output);
            // A process can own several X windows, so the width picks out the main one. The word
            // boundary keeps 1020 from matching the start of a longer number such as 10200.
            if (!QRegularExpression(R"(Width:\s+1020\b)").match(info).hasMatch())
                continue;
            // Reads one number from the xwininfo text. The minus sign is allowed because a window
            // can start left of or above the screen; a field that isn't found gives 0.
            const auto number = [&](const char* field) {
                return QRegularExpression(QString(field) + R"(:\s+(-?\d+))").match(info).captured(1).toInt();
            };
            const QRect frame(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                              number("Width"), number("Height"));
            return {QGuiApplication::primaryScreen()->grabWindow(id.trimmed().toULongLong()).toImage(),
                    frame};
        }
        // No window of that width gives a null image, which the caller checks before using the
        // frame.
        return {};
    }

    QProcess program;
    QString recordingFolder;
    const QString databasePath = QDir(DataFolder::path()).filePath("app.sqlite3");
};

} // namespace

TEST_F(HistoryAndActivity, ResetClearsOnlyTheStatisticsAndDeleteAllEmptiesTheHistory) {
    ASSERT_NO_FATAL_FAILURE(storeHistory());
    // "The first dictation" has three words and "And a second one" has four, so the count starts
    // at 7. Without this check, a later zero could mean that nothing was ever counted.
    ASSERT_EQ(value("SELECT word_count FROM activity_stats WHERE id = 1"), "7");
    start();

    // The first press has a longer limit because it also waits for the program to start up.
    ASSERT_TRUE(press("Activity", 60000)) << "no Activity tab";
    ASSERT_TRUE(press("Reset word count and time saved")) << "no reset control";
    const QString question =
        "Are you sure you want to reset your word count and time saved? This action cannot be undone.";
    // The Return key below goes to whatever has the focus, so the question must be on show before
    // it is sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto labels = AccessibleWindows::labelsBesideButton(program.processId(), "Reset");
            return labels && labels->contains(question);
        },
        20000));
    // Reset is the confirmation's default button: Return confirms.
    ASSERT_TRUE(runProgram("xdotool", {"key", "Return"}).succeeded());
    // Reset leaves the totals row in place with zeros but empties the daily table. Joining both
    // columns gives one text to compare, "0|0".
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return value("SELECT word_count || '|' || time_saved_total_seconds FROM activity_stats") ==
                       "0|0" &&
                   value("SELECT COUNT(*) FROM daily_activity") == "0";
        },
        10000))
        << value("SELECT word_count || '|' || time_saved_total_seconds FROM activity_stats").toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM local_transcriptions"), "2");
    EXPECT_TRUE(QFile::exists(recordingFolder + "/audio.wav"));

    ASSERT_TRUE(press("History"));
    ASSERT_TRUE(press("Delete All"));
    // The tab and its confirmation both have a button called Delete All, so the second one is
    // identified by the question beside it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return AccessibleWindows::pressButtonBesideLabel(
                program.processId(), "Delete All",
                "Are you sure you want to delete all transcriptions? This action cannot be undone.");
        },
        20000));
    // The row and the recording folder are waited for separately, as one may disappear before the
    // other.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return value("SELECT COUNT(*) FROM local_transcriptions") == "0"; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(recordingFolder); }, 10000));
    EXPECT_TRUE(QDir(QDir(DataFolder::path()).filePath("recordings"))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST_F(HistoryAndActivity, NotesExportedToATypedPathComeBackFromIt) {
    start();
    ASSERT_TRUE(press("Activity", 60000)) << "no Activity tab";
    // The program creates its one note list after starting. The notes inserted below need that
    // list's id, so nothing is written until it exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return value("SELECT COUNT(*) FROM note_lists") == "1"; }, 20000));
    const QString listId = value("SELECT id FROM note_lists");
    ASSERT_TRUE(
        SqlProbe(databasePath)
            .exec(QString("INSERT INTO notes (id, list_id, voice_key, description, note_text, created_at, "
                          "updated_at) VALUES ('%1', '%2', 'greet', 'A greeting', 'Hello there', 0, 0), "
                          "('%3', '%2', 'sign', 'A signature', 'Kind regards', 0, 0)")
                      .arg(StoredValue::uuidText(QUuid::createUuid()), listId,
                           StoredValue::uuidText(QUuid::createUuid()))));
    // Sorting by voice_key makes the text independent of row order: "greet:Hello there,sign:Kind
    // regards". The ids are left out, so the comparison holds even if imported notes get new ones.
    const QString notesBefore = value("SELECT group_concat(voice_key || ':' || note_text, ',') FROM "
                                      "(SELECT * FROM notes ORDER BY voice_key)");
    const QString file = QDir::home().filePath("Documents/exported notes.json");

    ASSERT_TRUE(press("Export notes to file"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AccessibleWindows::setText(program.processId(), "File name:", file); }, 20000));
    ASSERT_TRUE(press("Export"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 10000));

    // With the table emptied, the notes can only come back through the import.
    ASSERT_TRUE(SqlProbe(databasePath).exec("DELETE FROM notes"));
    ASSERT_TRUE(press("Import prompts from file"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AccessibleWindows::setText(program.processId(), "File name:", file); }, 20000));
    ASSERT_TRUE(press("Open"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return value("SELECT group_concat(voice_key || ':' || note_text, ',') FROM "
                         "(SELECT * FROM notes ORDER BY voice_key)") == notesBefore;
        },
        10000))
        << notesBefore.toStdString();
}

// The Activity tab in each scheme, kept for a person to look at. The window lies wholly on the screen from
// the first start on, so no part of the page is cut off at its right edge.
TEST_F(HistoryAndActivity, TheActivityPageIsWhollyOnScreenInEachScheme) {
    ASSERT_NO_FATAL_FAILURE(storeHistory());
    // The history is stored once and both passes show it; each pass starts the program anew with
    // the other theme value.
    for (const bool dark : {true, false}) {
        {
            // The inner scope writes the setting out and destroys this object before the program
            // starts and reads it.
            UserDefaults defaults(UserDefaults::defaultFilePath());
            defaults.setValue(Theme::selectedThemeKey, dark);
            defaults.sync();
        }
        start();
        ASSERT_TRUE(press("Activity", 60000)) << "no Activity tab";
        QTest::qWait(1500); // the fade-in
        const auto [window, frame] = mainWindow();
        ASSERT_FALSE(window.isNull());
        Screenshots::save(QPixmap::fromImage(window),
                          QStringLiteral("activity-") + (dark ? "dark" : "light"));
        // The whole frame must lie within the primary screen; one edge beyond it fails the check,
        // and the message then prints position and size.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The same QProcess is started again in the next pass, which it refuses while a program is
        // still running.
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(10000));
    }
}
