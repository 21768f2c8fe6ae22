#include "storage/RecordingsCleanup.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Entries are made now; the clock is moved ahead instead, which puts them days in the past.
struct CleanupFixture : ::testing::Test {
    QTemporaryDir home;
    UserDefaults defaults{home.filePath("defaults.conf")};
    QString folder = home.filePath("recordings");
    QDateTime made = QDateTime::currentDateTime();

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder + "/A1B2/"));
        writeFile(folder + "/A1B2/audio.wav");
        ASSERT_TRUE(QDir().mkpath(folder + "/temp"));
        writeFile(folder + "/.hidden");
    }

    static void writeFile(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }

    // Runs the clean-up as at made + days and returns how many entries went.
    std::optional<int> runAfterDays(double days) {
        FakeClock clock(made);
        clock.advance(qint64(days * 24 * 3600 * 1000));
        auto future = RecordingsCleanup::start(defaults, clock.now(), folder);
        if (!future)
            return std::nullopt;
        future->waitForFinished();
        return future->result();
    }
};

TEST_F(CleanupFixture, WithDeletionOffNothingStarts) {
    EXPECT_EQ(runAfterDays(400), std::nullopt);
    EXPECT_TRUE(QFile::exists(folder + "/A1B2/audio.wav"));
}

TEST_F(CleanupFixture, WithoutAStoredRetentionTheThirtyDaysTheSettingsShowApply) {
    defaults.setValue("autoDeleteOldRecordings", true);
    EXPECT_EQ(RecordingsCleanup::retentionDays(defaults), 30);
    EXPECT_EQ(runAfterDays(29), 0);
    EXPECT_TRUE(QFile::exists(folder + "/A1B2"));
    EXPECT_EQ(runAfterDays(31), 1);
    EXPECT_FALSE(QFile::exists(folder + "/A1B2"));
    EXPECT_TRUE(QFile::exists(folder + "/temp")); // conversions in progress live there
}

TEST_F(CleanupFixture, EntriesOlderThanTheRetentionGoAndNewerOnesStay) {
    defaults.setValue("autoDeleteOldRecordings", true);
    defaults.setValue("recordingRetentionDays", 7);
    EXPECT_EQ(runAfterDays(6), 0);
    EXPECT_TRUE(QFile::exists(folder + "/A1B2/audio.wav"));
    EXPECT_EQ(runAfterDays(8), 1); // the recording's folder; the temp folder stays
    EXPECT_FALSE(QFile::exists(folder + "/A1B2"));
    EXPECT_TRUE(QFile::exists(folder + "/temp"));
    EXPECT_TRUE(QFile::exists(folder + "/.hidden")); // hidden entries are never touched
}

TEST_F(CleanupFixture, ANegativeRetentionAndAMissingFolderDeleteNothing) {
    defaults.setValue("autoDeleteOldRecordings", true);
    defaults.setValue("recordingRetentionDays", -3);
    EXPECT_EQ(runAfterDays(400), std::nullopt);
    defaults.setValue("recordingRetentionDays", 7);
    folder = home.filePath("missing");
    EXPECT_EQ(runAfterDays(400), std::nullopt);
}

TEST_F(CleanupFixture, ALinkGoesAsALinkAndWhatItPointsAtStays) {
    QTemporaryDir outside;
    writeFile(outside.filePath("keep.wav"));
    ASSERT_TRUE(QFile::link(outside.path(), folder + "/link"));
    defaults.setValue("autoDeleteOldRecordings", true);
    defaults.setValue("recordingRetentionDays", 1);
    // The link's own time may be taken from its target; move far enough for either.
    EXPECT_GE(runAfterDays(3).value_or(0), 2);
    EXPECT_FALSE(QFileInfo(folder + "/link").isSymLink());
    EXPECT_TRUE(QFile::exists(outside.filePath("keep.wav")));
}

} // namespace
