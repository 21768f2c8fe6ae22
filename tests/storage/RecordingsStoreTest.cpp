/*
 * Exercises LocalStorageManager on real folders: saving, deleting, ageing out and emptying
 * recordings, and adding up the space used. Files carry the real time while the store runs on a
 * fake clock, so moving the clock ahead makes fresh files look old. The store sits in an optional
 * so that a test can end it and build another over the same database, as a restart would. Ending
 * it also waits for queued clean-ups, so the hourly test resets it before looking at the disk.
 */
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalStorageManager.h"
#include "storage/RecordingsCleanup.h"
#include "support/FakeClock.h"
#include "support/TestServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The LL makes the product 64-bit: 60 * dayMs is 5,184,000,000, more than a 32-bit int can hold.
constexpr qint64 dayMs = 24LL * 3600 * 1000;
// Written in lower case here, while the store names the entry's folder in upper case, as the
// expected paths show.
const QUuid entryId = QUuid::fromString(QStringView(u"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d"));

// Creates missing parent folders and replaces earlier content, since WriteOnly truncates. A failed
// open gives an empty path instead of a test failure.
QString makeFile(const QString& path, const QByteArray& content = "RIFF....WAVE") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return path;
}

class RecordingsStore : public ::testing::Test {
protected:
    // Declared first and so destroyed last: database is a reference obtained from it, and storage
    // is built on database and clock, so both must outlive the store.
    TestServices services_{AppServices::Layer::storage};

    FakeClock clock{QDateTime::currentDateTime()};
    DatabaseManager& database = services_.database();
    UserDefaults& defaults = UserDefaults::shared();
    std::optional<LocalStorageManager> storage{std::in_place, database, clock, defaults};
    QDir recordings{QDir::home().filePath(".corvellan/recordings")};
    QDir models{QDir::home().filePath(".corvellan/models")};

    QString source = makeFile(QDir::home().filePath("runtime-recording.wav"));
};

} // namespace

TEST_F(RecordingsStore, KeepsACopyPerEntryInItsOwnFolderAndReplacesItOnASecondSave) {
    EXPECT_TRUE(recordings.exists());
    EXPECT_TRUE(models.exists());

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto kept = storage->saveAudioFile(QUrl::fromLocalFile(source), 1.5, entryId);
    ASSERT_TRUE(kept.has_value()) << kept.error().description().toStdString();
    EXPECT_EQ(kept->toLocalFile(), recordings.filePath("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/audio.wav"));
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_GE(QFileInfo(kept->toLocalFile()).lastModified(), before);

    makeFile(source, "second take");
    ASSERT_TRUE(storage->saveAudioFile(QUrl::fromLocalFile(source), 1.5, entryId).has_value());
    QFile copy(kept->toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "second take");

    // Saving the kept file again leaves it in place.
    ASSERT_EQ(storage->saveAudioFile(*kept, 1.5, entryId), *kept);
    EXPECT_TRUE(QFile::exists(kept->toLocalFile()));

    const auto loose = storage->saveAudioFile(QUrl::fromLocalFile(source), 0, std::nullopt);
    ASSERT_TRUE(loose.has_value());
    EXPECT_EQ(QFileInfo(loose->toLocalFile()).absolutePath(), recordings.path());
    EXPECT_TRUE(QFileInfo(loose->toLocalFile()).fileName().endsWith(".wav"));

    const auto missing = storage->saveAudioFile(QUrl::fromLocalFile(QDir::home().filePath("gone.wav")), 0,
                                                QUuid::createUuid());
    EXPECT_FALSE(missing.has_value());
}

TEST_F(RecordingsStore, TheConfigurationPersistsAcrossRestartsAndCanRefuseToKeepAudio) {
    LocalStorageConfiguration changed = storage->storageConfiguration();
    EXPECT_EQ(changed.recordingsDirectory.toLocalFile(), recordings.path());
    changed.maxRecordingAge = 86400;
    changed.autoCleanup = false;
    changed.saveAudioFiles = false;
    storage->setStorageConfiguration(changed);
    // The hourly clean-up runs while the user's switch is on, and only then.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // autoCleanup was just set to false, yet the timer starts: it follows the stored switch, not
    // that field, and reacts as soon as the value changes, without a restart.
    defaults.setValue("autoDeleteOldRecordings", true);
    EXPECT_EQ(clock.activeTimerCount(), 1);
    defaults.setValue("autoDeleteOldRecordings", false);
    EXPECT_EQ(clock.activeTimerCount(), 0);

    const auto refused = storage->saveAudioFile(QUrl::fromLocalFile(source), 1, entryId);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().description(), "Audio file saving is disabled in settings");
    EXPECT_FALSE(QFileInfo::exists(recordings.filePath("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/audio.wav")));

    storage.reset();
    DatabaseManager reopened(QDir::home().filePath(".corvellan")); // the next start opens the file again
    storage.emplace(database, clock, defaults);
    const LocalStorageConfiguration reloaded = storage->storageConfiguration();
    // Compares the whole configuration, so a changed field that got lost on the way to the
    // database shows up here.
    EXPECT_EQ(reloaded, changed);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(RecordingsStore, DeletingRemovesOnlyRecordingsInsideTheRecordingsFolder) {
    const QString own = makeFile(recordings.filePath("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/audio.wav"));
    makeFile(recordings.filePath("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/notes.txt"));
    const QString loose = makeFile(recordings.filePath("B1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D.wav"));
    const QString shared = makeFile(recordings.filePath("temp/conversion.wav"));
    makeFile(recordings.filePath("temp/other.wav"));
    const QString otherEntry =
        makeFile(recordings.filePath("C1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/audio.wav"));
    const QString outside = makeFile(QDir::home().filePath("Music/song.wav"));
    const QString outsideFolder = QFileInfo(outside).absolutePath();
    // Its path begins with the same text as the recordings folder, so a bare prefix comparison
    // without the separator would take it for a recording.
    const QString lookalike = makeFile(
        QDir::home().filePath(".corvellan/recordings-old/D1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/audio.wav"));
    ASSERT_TRUE(QFile::link(outside, recordings.filePath("link.wav")));

    storage->deleteAudioFile(QUrl::fromLocalFile(own), entryId);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(own).absolutePath())); // the entry's whole folder

    storage->deleteAudioFile(QUrl::fromLocalFile(loose));
    EXPECT_FALSE(QFileInfo::exists(loose));
    EXPECT_TRUE(recordings.exists());

    storage->deleteAudioFile(QUrl::fromLocalFile(shared), entryId);
    EXPECT_FALSE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo::exists(recordings.filePath("temp/other.wav"))); // not the entry's folder

    // Another entry's folder is not this entry's: only the file goes.
    storage->deleteAudioFile(QUrl::fromLocalFile(otherEntry), entryId);
    EXPECT_FALSE(QFileInfo::exists(otherEntry));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(otherEntry).absolutePath()));

    storage->deleteAudioFile(QUrl::fromLocalFile(outside), entryId);
    // Starts inside recordings but climbs out: two steps up from .corvellan/recordings is the home
    // folder, which makes this the same Music/song.wav as above. The path must be resolved before
    // it is compared.
    storage->deleteAudioFile(QUrl::fromLocalFile(recordings.filePath("../../Music/song.wav")), entryId);
    storage->deleteAudioFile(QUrl::fromLocalFile(lookalike));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(outsideFolder));
    EXPECT_TRUE(QFileInfo::exists(lookalike));

    storage->deleteAudioFile(QUrl::fromLocalFile(recordings.filePath("link.wav")));
    EXPECT_FALSE(QFileInfo(recordings.filePath("link.wav")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside)); // the link goes, not what it points to

    // A file that is not there is passed over quietly, and the recordings folder itself does not
    // count as a recording, so it survives being named.
    storage->deleteAudioFile(QUrl::fromLocalFile(recordings.filePath("never-there.wav")));
    storage->deleteAudioFile(QUrl::fromLocalFile(recordings.path()));
    EXPECT_TRUE(recordings.exists());
}

TEST_F(RecordingsStore, TheHourlyCleanUpFollowsTheAutoDeleteSwitchAndItsRetention) {
    makeFile(recordings.filePath("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/audio.wav"));
    makeFile(recordings.filePath("loose.wav"));
    makeFile(recordings.filePath(".hidden/keep.wav"));
    makeFile(recordings.filePath("temp/converting.wav"));
    defaults.setValue("autoDeleteOldRecordings", true);
    defaults.setValue("recordingRetentionDays", 7);

    clock.advance(6 * dayMs);
    storage.reset(); // waits for the queued clean-ups
    EXPECT_TRUE(QFileInfo::exists(recordings.filePath("loose.wav")));
    storage.emplace(database, clock, defaults);

    // Brings the total to 7 days and 2 hours. At exactly 7 days the files, written just after the
    // clock was set, are still slightly too young, so a later hourly run has to find them past the
    // limit.
    clock.advance(dayMs + 2 * 3600 * 1000);
    storage.reset();
    EXPECT_FALSE(QFileInfo::exists(recordings.filePath("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D")));
    EXPECT_FALSE(QFileInfo::exists(recordings.filePath("loose.wav")));
    EXPECT_TRUE(QFileInfo::exists(recordings.filePath(".hidden/keep.wav")));
    EXPECT_TRUE(QFileInfo::exists(recordings.filePath("temp/converting.wav")));
    EXPECT_TRUE(recordings.exists());

    // Switched off, however old a recording is, the hourly clean-up leaves it.
    storage.emplace(database, clock, defaults);
    // The file gets the real time while the clock already stands 7 days and 2 hours ahead, so it
    // is past the retention as soon as it is written. Its age gives it no protection; the switch
    // has to.
    makeFile(recordings.filePath("late.wav"));
    defaults.setValue("autoDeleteOldRecordings", false);
    clock.advance(60 * dayMs);
    storage.reset();
    EXPECT_TRUE(QFileInfo::exists(recordings.filePath("late.wav")));
}

TEST_F(RecordingsStore, WithCleanUpOffNothingIsRemovedAndEmptyingKeepsHiddenEntries) {
    makeFile(recordings.filePath("old.wav"));
    makeFile(recordings.filePath(".hidden/keep.wav"));
    defaults.setValue("autoDeleteOldRecordings", false);
    clock.advance(60 * dayMs);
    storage->cleanupOldRecordings();
    EXPECT_TRUE(QFileInfo::exists(recordings.filePath("old.wav")));

    makeFile(recordings.filePath("F1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/audio.wav"));
    // Emptying asks for neither age nor switch: the folder made a moment ago goes although
    // automatic deletion is off.
    storage->cleanupAllRecordings();
    EXPECT_EQ(recordings.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{".hidden"});
}

TEST_F(RecordingsStore, EmptyingSparesTheTempFolderOnlyWhileAFileTranscriptionWorksInIt) {
    for (const bool running : {true, false}) {
        makeFile(recordings.filePath("temp/import-1.wav"));
        makeFile(recordings.filePath("talk.ogg"));
        // Lives for one pass of the loop, so the hold taken in the first pass is released before
        // the second.
        std::optional<RecordingsCleanup::TempInUse> hold;
        if (running)
            hold.emplace();
        // The result is true when the temp folder was left behind, which lets a caller tell a
        // partial emptying from a full one.
        EXPECT_EQ(storage->cleanupAllRecordings(), running);
        EXPECT_EQ(QFileInfo::exists(recordings.filePath("temp/import-1.wav")), running);
        EXPECT_FALSE(QFileInfo::exists(recordings.filePath("talk.ogg")));
    }
}

TEST_F(RecordingsStore, UsageCountsFilesBelowRecordingsAndEntriesOfModels) {
    EXPECT_EQ(storage->getStorageUsage(), StorageUsage{});
    makeFile(recordings.filePath("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/audio.wav"), QByteArray(100, 'a'));
    makeFile(recordings.filePath("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D/extra.txt"), QByteArray(20, 'b'));
    makeFile(models.filePath("ggml-tiny.bin"), QByteArray(1000, 'c'));
    makeFile(models.filePath("parakeet/model.bin"), QByteArray(500, 'd'));
    makeFile(models.filePath(".partial"), QByteArray(7, 'e'));
    // Recordings: 100 + 20 = 120 bytes in 2 files, both counted though they share a folder.
    // Models: 1000 + 500 + 7 = 1507 bytes but 2 entries, since parakeet counts once as a folder
    // and the hidden .partial adds its size without being counted. The total is 120 + 1507 = 1627.
    EXPECT_EQ(storage->getStorageUsage(), (StorageUsage{120, 2, 1507, 2, 1627}));

    // A models folder that is gone counts as zero and does not spoil the figures for recordings.
    ASSERT_TRUE(models.removeRecursively());
    EXPECT_EQ(storage->getStorageUsage(), (StorageUsage{120, 2, 0, 0, 120}));
}
