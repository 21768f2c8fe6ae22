/*
 * Checks the settings model, the log file and the log lines that mode override changes leave
 * behind. The model runs on a settings file of its own, so what it stores can be read back
 * directly. The log tests call flush before they read the file, so that the lines handed over have
 * reached it; the helpers then split the text and strip the timestamps, which differ from run to
 * run.
 */
#include "core/OldLoggingService.h"
#include "modes/ModeOverrideStore.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "storage/DatabaseManager.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

// An unreadable file gives one telling line, so a failed comparison names the cause. One final
// newline is cut, since split would otherwise add an empty last entry; an empty file still gives
// one empty line.
QStringList logLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"NO FILE"};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

// "[timestamp] [category] [function] message" with the timestamp's own format checked.
QString withoutTimestamp(const QString& line) {
    static const QRegularExpression stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )");
    const auto match = stamp.match(line);
    // A line without a proper stamp comes back with a marker in front, so the comparison fails and
    // prints the whole line.
    return match.hasMatch() ? line.mid(match.capturedLength()) : "NO TIMESTAMP: " + line;
}

} // namespace

TEST(SettingsModel, DefaultsLoadAndTheFourWritableSettingsStoreAtOnce) {
    UserDefaults defaults(QDir::home().filePath("settings.conf"));
    SettingsManager settings(defaults);
    EXPECT_TRUE(settings.autoStart());
    EXPECT_TRUE(settings.autoReturn());
    EXPECT_EQ(settings.apiKey(), "");
    EXPECT_TRUE(settings.showKeyboardShortcuts());
    EXPECT_TRUE(settings.copyToClipboard());
    EXPECT_TRUE(settings.verbatimMode());
    EXPECT_FALSE(settings.streamingMode());
    EXPECT_FALSE(settings.microphonePermissionChecked());
    EXPECT_FALSE(settings.accessibilityPermissionChecked());
    EXPECT_EQ(settings.minimumRecordingDuration(), 0.5);
    EXPECT_TRUE(defaults.boolValue("developmentModeEnabled"));
    EXPECT_FALSE(defaults.contains("developmentModeEnabled")); // registered, never written

    QSignalSpy changed(&settings, &SettingsManager::accessibilityPermissionCheckedChanged);
    settings.setMinimumRecordingDuration(1.0);
    settings.setAutoStart(false);
    settings.setAccessibilityPermissionChecked(false); // unchanged, still written
    EXPECT_TRUE(defaults.contains("accessibilityPermissionChecked"));
    // The setter emits even when the value stays the same, so one call gives one signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults.doubleValue("minimumRecordingDuration"), 1.0);

    SettingsManager existing(defaults);
    SettingsManager other(defaults);
    EXPECT_EQ(other.minimumRecordingDuration(), 1.0);
    EXPECT_FALSE(other.autoStart());
    other.setMinimumRecordingDuration(2.0);
    EXPECT_EQ(existing.minimumRecordingDuration(), 1.0); // instances load once and do not follow each other

    // Written past the model, straight into the store, so a newly built model has to pick it up.
    defaults.setValue("copyToClipboardEnabled", false);
    EXPECT_FALSE(SettingsManager(defaults).copyToClipboard());
}

TEST(LogFile, EachRunStartsEmptyAndLinesKeepTheirFormatAndOrder) {
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                             .filePath("Logs/corvellan.log");
    EXPECT_EQ(OldLoggingService::defaultFilePath(), path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The inner block closes this file, and so writes it out, before the log opens the same
        // path.
        QFile previous(path);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("a line of the previous run\n");
    }

    OldLoggingService log(path);
    log.log("first", "APP", "startBatchRecordingWithRetry()");
    log.log("two\nlines", "APP", "stopRecording()");
    QFuture<void> others = QtConcurrent::run([&] {
        for (int i = 0; i < 50; ++i)
            log.log(QString("from a worker %1").arg(i), "APP", "worker()");
    });
    // The wait makes sure that all 50 calls were made before the flush. It also keeps the worker
    // from outliving log, which it holds by reference.
    others.waitForFinished();
    log.flush();

    const QStringList lines = logLines(path);
    // One start line, one for the first message, two for the message with a line break and 50 from
    // the worker make 54; the previous run's line is gone.
    ASSERT_EQ(lines.size(), 54);
    EXPECT_EQ(withoutTimestamp(lines[0]),
              "[APP] [init()] LoggingService: Initialized - Log file location: " + path);
    EXPECT_EQ(withoutTimestamp(lines[1]), "[APP] [startBatchRecordingWithRetry()] first");
    EXPECT_EQ(withoutTimestamp(lines[2]), "[APP] [stopRecording()] two");
    EXPECT_EQ(lines[3], "lines");
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(withoutTimestamp(lines[4 + i]), QString("[APP] [worker()] from a worker %1").arg(i));

    // A log removed during the run stays removed.
    ASSERT_TRUE(QFile::remove(path));
    log.log("dropped", "APP", "f()");
    log.flush();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(LogFile, ModeOverrideChangesAreLogged) {
    TestServices services{AppServices::Layer::storage};
    ModeOverrideStore& database = services.modeOverride();
    const QUuid mode = QUuid::createUuid();
    ASSERT_TRUE(database.saveSelectedModeOverride(mode));
    EXPECT_EQ(database.getSelectedModeOverride(), mode);
    services.log().flush();

    QStringList lines;
    for (const QString& line : logLines(OldLoggingService::defaultFilePath()))
        lines << withoutTimestamp(line);
    const QString idText = mode.toString(QUuid::WithoutBraces).toUpper();
    // mid(1) skips the log's own start line. Saving clears the old override first, so a single
    // save logs two lines, and reading it back logs a third.
    EXPECT_EQ(lines.mid(1),
              (QStringList{"[APP] [clearSelectedModeOverride()] Mode override cleared",
                           "[APP] [saveSelectedModeOverride(modeId:)] Mode override saved: " + idText,
                           "[APP] [getSelectedModeOverride()] Mode override loaded: " + idText}));
}
