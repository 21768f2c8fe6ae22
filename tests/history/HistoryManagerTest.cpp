/*
 * Runs LocalTranscriptionManager against a real database, real recording files and a fake HTTP
 * server, to check that list, table, files and usage reports stay in step. A save goes through the
 * manager to the database, the list changes, a usage report is sent, and a reload follows that
 * must agree with the list. The work finishes asynchronously, so the tests keep the event loop
 * running until a future or a condition is fulfilled. Time comes from a fake clock, which the
 * tests move by hand for the search delay and the date range. The last two tests watch the history
 * screen on top.
 */
#include "app/HistoryWiring.h"
#include "cloud/DeviceUsageReporter.h"
#include "history/HistoryStore.h"
#include "history/LocalTranscriptionManager.h"
#include "history/views/RecordingPlayback.h"
#include "history/views/TranscriptionHistoryView.h"
#include "platform/DeviceIdentity.h"
#include "platform/PrivateTemporaryFolder.h"
#include "platform/UserDefaults.h"
#include "storage/DataFolder.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalStorageManager.h"
#include "support/FakeClock.h"
#include "support/FakeHttpServer.h"
#include "support/FakePasteboard.h"
#include "support/TestServices.h"
#include "ui/EmptyState.h"

#include "support/SqlProbe.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <ostream>

namespace {

// Runs the event loop until condition holds; false when it never did.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    // The condition is tested before the deadline, so one that already holds succeeds without
    // running the event loop. Events have to be processed here because results reach the manager
    // through this thread's loop; merely sleeping would keep them waiting until the timeout.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Calling result() at once would block this thread, and with it the events the future may depend
// on. A future that misses the deadline raises an exception, which fails the test instead of
// hanging it.
template <typename T> T await(const QFuture<T>& future) {
    if (!waitUntil([&] { return future.isFinished(); }))
        throw std::runtime_error("the future did not finish");
    return future.result();
}

// The real table, with statements that can be made to fail and loads that can be held back after they
// have read the table, to see what the manager does with late results.
class ControlledDatabase : public HistoryStore {
public:
    explicit ControlledDatabase(DatabaseManager& connection) : HistoryStore(connection) {}

    // Atomic, because the test sets these while the database calls may run on another thread.
    std::atomic<bool> failInserts = false;
    std::atomic<bool> failDeletes = false;
    std::atomic<int> loadsToHold = 0;
    // The two semaphores form a handshake: the load releases heldLoadRead once it has read its
    // rows, then waits until the test releases releaseHeldLoad.
    QSemaphore heldLoadRead;
    QSemaphore releaseHeldLoad;

    // A forced failure returns before the base class is called, so the table is left unchanged, as
    // with a statement that was refused.
    Result<void> saveTranscription(const LocalTranscription& record) override {
        if (failInserts)
            return std::unexpected(DatabaseError::insertFailed);
        return HistoryStore::saveTranscription(record);
    }
    Result<void> deleteTranscription(const QUuid& id) override {
        if (failDeletes)
            return std::unexpected(DatabaseError::deleteFailed);
        return HistoryStore::deleteTranscription(id);
    }
    Result<QList<LocalTranscription>> getAllTranscriptions() override {
        // The rows are read before the wait, so a held load returns what the table contained
        // earlier, even if a save has happened since.
        auto rows = HistoryStore::getAllTranscriptions();
        // fetch_sub gives the value before the subtraction. With loadsToHold at 1, the next load
        // sees 1 and is held; later loads see 0 or less and pass. Setting the counter again
        // overwrites whatever negative value it has reached.
        if (loadsToHold.fetch_sub(1) > 0) {
            heldLoadRead.release();
            releaseHeldLoad.acquire();
        }
        return rows;
    }
};

class FixedIdentity final : public DeviceIdentity {
public:
    std::optional<QString> machineIdentifier() const override {
        return "0F0E0D0C-0B0A-4908-8706-050403020100";
    }
    QString deviceName() const override { return "test-pc"; }
};

// Read once at program start and used for both the fake clock and the entries' ages, so the two
// agree however long the tests take.
const QDateTime now0 = QDateTime::currentDateTime();

// The age is subtracted from now0 and not from the fixture's clock; a test that has advanced the
// clock must set the times itself.
LocalTranscription entry(const QString& text, qint64 ageSeconds = 0) {
    const QDateTime created = now0.addSecs(-ageSeconds);
    return {.id = QUuid::createUuid(),
            .text = text,
            .duration = 1.0,
            .language = "en",
            .modelUsed = "Remote API",
            .createdAt = created,
            .updatedAt = created,
            .source = TranscriptionSource::remote};
}

// The tests share one home folder when they run in one process; each starts from an empty database and
// recordings folder, so no test sees another's rows or files.
struct FreshDataFolder {
    // Works through its constructor so that it can be a member and take effect before later
    // members are built.
    FreshDataFolder() { QDir(DataFolder::path()).removeRecursively(); }
};

class HistoryManager : public ::testing::Test {
protected:
    // Must stay ahead of services_: members are built in the order of declaration, and the folder
    // has to be emptied before the services open their database in it.
    FreshDataFolder fresh_;
    TestServices services_{AppServices::Layer::features};

    void SetUp() override {
        server.setDefaultReply(FakeHttpReply::json(200, "{}"));
        // Connected before the manager exists, so no finished report can be missed by the count
        // that TearDown relies on.
        QObject::connect(&reporter, &DeviceUsageReporter::reportFinished, [this] { ++finishedReports; });
        // The manager is created here and not as a plain member, because the server's default
        // reply and the report counter have to be ready first. Waiting for the initial load keeps
        // its result from mixing with what a test does next.
        manager.emplace(database, storage, clock);
        wireHistoryReports(*manager, reporter);
        ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
    }
    void TearDown() override {
        // A reporter must not go away while one of its reports is under way.
        EXPECT_TRUE(waitUntil([&] { return finishedReports == savedRows; }));
        manager.reset();
    }

    // Counts successful saves, since each of them leads to one usage report and TearDown waits
    // until both numbers match. A test that saves through the manager directly has to raise
    // savedRows itself.
    LocalTranscriptionManager::Result save(const LocalTranscription& record) {
        const auto saved = await(manager->saveTranscription(record));
        savedRows += saved.has_value() ? 1 : 0;
        return saved;
    }

    QStringList texts(const QList<LocalTranscription>& list) const {
        QStringList result;
        for (const LocalTranscription& r : list)
            result << r.text;
        return result;
    }
    // Filters by path, so that requests to other addresses on the same server are not counted as
    // usage.
    int usageReports() const {
        int count = 0;
        for (const FakeHttpRequest& request : server.requests())
            count += request.path() == DeviceUsageReporter::usagePath ? 1 : 0;
        return count;
    }
    // The folder is what matters to the manager: a recording in the private temporary folder is
    // taken over into the recordings folder, while a file elsewhere is left alone. The name is the
    // same on each call, so a later call writes the file anew.
    QString temporaryRecording() const {
        const QString path = *PrivateTemporaryFolder::filePath("recording.wav");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF....WAVEfmt ");
        return path;
    }

    FakeClock clock{now0};
    // Takes the connection from services_, which is declared earlier and therefore outlives it.
    ControlledDatabase database{services_.database()};
    LocalStorageManager storage{services_.database(), clock, UserDefaults::shared()};
    FakeHttpServer server;
    FixedIdentity identity;
    UserDefaults defaults{QDir::home().filePath("reporter.conf")};
    DeviceUsageReporter reporter{identity, defaults, server.url(), services_.http()};
    // Held in an optional so that SetUp decides when it is built and TearDown when it goes, after
    // the reports have finished.
    std::optional<LocalTranscriptionManager> manager;
    int savedRows = 0;
    int finishedReports = 0;
    QDir recordings{QDir::home().filePath(".corvellan/recordings")};
};

} // namespace

TEST_F(HistoryManager, SavingKeepsATemporaryRecordingPutsTheEntryFirstAndReportsUsage) {
    // Saved first and 60 seconds older, so the second entry must be placed above it.
    LocalTranscription older = entry("older", 60);
    ASSERT_TRUE(save(older).has_value());

    LocalTranscription dictated = entry("dictated");
    dictated.audioFileURL = QUrl::fromLocalFile(temporaryRecording());
    ASSERT_TRUE(save(dictated).has_value());

    // Each recording gets a folder of its own, named after the entry's id in capitals and without
    // braces, whatever the temporary file was called.
    const QString kept =
        recordings.filePath(dictated.id.toString(QUuid::WithoutBraces).toUpper() + "/audio.wav");
    ASSERT_EQ(manager->transcriptions().size(), 2);
    EXPECT_EQ(manager->transcriptions()[0].id, dictated.id);
    EXPECT_EQ(manager->transcriptions()[0].audioFileURL, QUrl::fromLocalFile(kept));
    EXPECT_TRUE(QFile::exists(kept));
    // The table must hold the new address too; otherwise the next load would bring back the
    // temporary one.
    EXPECT_EQ(database.getAllTranscriptions()->first().audioFileURL, QUrl::fromLocalFile(kept));

    // Reports are sent after the save has finished, so the requests are waited for before they are
    // counted.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(usageReports(), 2);
    EXPECT_NE(server.requests().last().body.indexOf(R"("amount":1)"), -1);

    // Saving a listed entry again replaces it where it stands.
    older.text = "older, edited";
    // The id is unchanged, so this is an edit: the count stays at two and the entry does not move
    // to the top.
    ASSERT_TRUE(save(older).has_value());
    EXPECT_EQ(texts(manager->transcriptions()), (QStringList{"dictated", "older, edited"}));
    // The second comparison is made after the reload, which must give the same order as the change
    // made directly in the list.
    ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
    EXPECT_EQ(texts(manager->transcriptions()), (QStringList{"dictated", "older, edited"}));
}

// Every finished dictation and transcribed file enters through here; the row is made alike for both roads.
TEST_F(HistoryManager, AFinishedTranscriptionBecomesANewRowMadeNow) {
    // The first case passes a local model name along with a remote source; the name must be
    // ignored and "Remote API" stored. A local source uses the given name, or "Unknown" when there
    // is none.
    const struct {
        const char* text;
        TranscriptionSource source;
        std::optional<QString> localModel;
        const char* modelUsed;
    } cases[] = {
        {"from the cloud", TranscriptionSource::remote, "Small", "Remote API"},
        {"no local model yet", TranscriptionSource::local, std::nullopt, "Unknown"},
        {"on the device", TranscriptionSource::local, "Medium (Multilingual)", "Medium (Multilingual)"},
    };
    for (const auto& c : cases) {
        const auto saved =
            await(manager->saveNewTranscription({.text = c.text,
                                                 .audioFile = QUrl::fromLocalFile(temporaryRecording()),
                                                 .duration = 2.5,
                                                 .source = c.source,
                                                 .localModel = c.localModel}));
        ASSERT_TRUE(saved.has_value()) << c.text;
        // This road does not go through save(), so the row is counted by hand for the check in
        // TearDown.
        ++savedRows;
        const LocalTranscription row = *manager->newest();
        EXPECT_EQ(row.text, c.text);
        EXPECT_EQ(row.modelUsed, c.modelUsed) << c.text;
        EXPECT_EQ(row.source, c.source) << c.text;
        EXPECT_EQ(row.duration, 2.5);
        EXPECT_EQ(row.language, "en");
        // Both times come from the injected clock, so they can be compared exactly.
        EXPECT_EQ(row.createdAt, clock.now());
        EXPECT_EQ(row.updatedAt, clock.now());
        EXPECT_FALSE(row.isFavorite);
        EXPECT_TRUE(row.tags.isEmpty());
        EXPECT_FALSE(row.enhancedText || row.enhancementPrompt || row.applicationContext ||
                     row.websiteContext);
        ASSERT_TRUE(row.audioFileURL.has_value());
        EXPECT_EQ(QFileInfo(row.audioFileURL->toLocalFile()).dir().dirName(),
                  row.id.toString(QUuid::WithoutBraces).toUpper())
            << "the recording is kept in the entry's folder";
        // Moves on by one second so that the next row has a later creation time and newest()
        // cannot return the one before it.
        clock.advance(1000);
    }
    EXPECT_EQ(manager->count(), 3);

    database.failInserts = true;
    // Attached after the three successful saves, so that it would record nothing but a signal for
    // the refused row.
    QSignalSpy saves(&*manager, &LocalTranscriptionManager::transcriptionSaved);
    const auto refused = await(manager->saveNewTranscription({.text = "refused"}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), DatabaseError::insertFailed);
    EXPECT_TRUE(saves.isEmpty()) << "a row that was not stored is neither counted nor reported";
    EXPECT_EQ(manager->count(), 3);
}

TEST_F(HistoryManager, AnEntryNeverPointsAtTheTemporaryRecordingWhenItCannotBeKept) {
    // With audio saving switched off the recording cannot be taken over, which leads to the
    // failure this test needs.
    LocalStorageConfiguration noAudio = storage.storageConfiguration();
    noAudio.saveAudioFiles = false;
    storage.setStorageConfiguration(noAudio);

    LocalTranscription dictated = entry("dictated", 10);
    dictated.audioFileURL = QUrl::fromLocalFile(temporaryRecording());
    // Standard error is captured just around the save, so that the text holds what that save
    // logged. The save itself must succeed: losing the recording does not cost the user the
    // transcription.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(save(dictated).has_value());
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        console.find("LocalTranscriptionManager: Failed to save audio file: Audio file saving is disabled in "
                     "settings"),
        std::string::npos)
        << console;
    // The address is dropped from list and table alike, because the temporary file it named is not
    // meant to last.
    EXPECT_EQ(manager->transcriptions().first().audioFileURL, std::nullopt);
    EXPECT_EQ(database.getAllTranscriptions()->first().audioFileURL, std::nullopt);

    // A recording that lies elsewhere is the caller's and is stored as it is, untouched.
    LocalTranscription imported = entry("imported");
    imported.audioFileURL = QUrl::fromLocalFile("/srv/audio/interview.wav");
    ASSERT_TRUE(save(imported).has_value());
    EXPECT_EQ(manager->transcriptions().first().audioFileURL, imported.audioFileURL);
}

TEST_F(HistoryManager, FailedStatementsLeaveListFilesAndReportsAlone) {
    LocalTranscription kept = entry("kept");
    kept.audioFileURL = QUrl::fromLocalFile(temporaryRecording());
    ASSERT_TRUE(save(kept).has_value());
    // Read back from the list, since the local copy still names the temporary file while the
    // listed entry names the kept one that is checked below.
    kept = manager->transcriptions().first();
    ASSERT_TRUE(server.waitForRequests(1));

    database.failInserts = true;
    // A refused save does not raise savedRows, so TearDown does not wait for a report that will
    // not come.
    const auto saved = save(entry("refused"));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), DatabaseError::insertFailed);
    EXPECT_EQ(texts(manager->transcriptions()), QStringList{"kept"});

    database.failDeletes = true;
    // The recording must survive a failed delete, otherwise the remaining row would point to a
    // missing file. Files may go only once the row is gone.
    EXPECT_EQ(await(manager->deleteTranscription(kept)).error(), DatabaseError::deleteFailed);
    EXPECT_TRUE(QFile::exists(kept.audioFileURL->toLocalFile()));
    EXPECT_EQ(texts(manager->transcriptions()), QStringList{"kept"});

    database.failDeletes = false;
    ASSERT_TRUE(await(manager->deleteTranscription(kept)).has_value());
    EXPECT_TRUE(manager->transcriptions().isEmpty());
    // The entry's whole folder is removed, not just the audio file in it.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(kept.audioFileURL->toLocalFile()).absolutePath()));
    EXPECT_TRUE(database.getAllTranscriptions()->isEmpty());

    // Returns false after waiting half a second without a second request, which is the expected
    // result here.
    EXPECT_FALSE(server.waitForRequests(2, 500)); // no report for what was not saved
    EXPECT_EQ(usageReports(), 1);
}

TEST_F(HistoryManager, ALoadThatFinishesLateNeverReplacesANewerList) {
    ASSERT_TRUE(save(entry("first", 60)).has_value());
    // The reload caused by the save must be over first, or it could be the one that is held in
    // place of the load started below.
    ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));

    database.loadsToHold = 1;
    manager->loadTranscriptions(); // reads ["first"], then waits
    // Once this succeeds, the held load has read the table and carries a list without "second".
    ASSERT_TRUE(database.heldLoadRead.tryAcquire(1, 5000));
    ASSERT_TRUE(save(entry("second")).has_value());
    // The newer list is in place while the old load is still waiting, which sets up the wrong
    // order of arrival.
    ASSERT_TRUE(waitUntil([&] { return manager->transcriptions().size() == 2; }));

    // Lets the outdated load finish. If its result were accepted, "second" would vanish from the
    // list although it is stored.
    database.releaseHeldLoad.release();
    ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
    EXPECT_EQ(texts(manager->transcriptions()), (QStringList{"second", "first"}));
}

TEST_F(HistoryManager, OptionsApplyAtOnceAndTheSearchOnceTheTextHasRested) {
    // Oldest first, so the list reads Banana, apple, Hello.
    qint64 age = 30;
    // The ages are 30, 20 and 10 seconds, so the text saved last is the newest and comes first in
    // the list.
    for (const char* text : {"Hello world", "apple pie", "Banana bread"}) {
        ASSERT_TRUE(save(entry(text, age)).has_value());
        age -= 10;
    }
    // The last entry is the oldest, "Hello world"; it is saved again with the mark and keeps its
    // place.
    LocalTranscription favourite = manager->transcriptions().last();
    favourite.isFavorite = true;
    ASSERT_TRUE(save(favourite).has_value());
    // Waits for the load to end as well as for the texts, so that a reload still under way cannot
    // disturb the next step.
    const auto shows = [&](const QStringList& expected) {
        return waitUntil(
            [&] { return !manager->isLoading() && texts(manager->filteredTranscriptions()) == expected; });
    };
    ASSERT_TRUE(shows({"Banana bread", "apple pie", "Hello world"}));

    manager->setSearchText("HELLO");
    // One millisecond short of the delay, so "HELLO" is not applied yet. By the second advance
    // nearly twice the delay has passed since it was typed, so a wait that did not restart would
    // already have run.
    clock.advance(LocalTranscriptionManager::searchDebounceMs - 1);
    manager->setSearchText("BREAD"); // typing on restarts the wait
    clock.advance(LocalTranscriptionManager::searchDebounceMs - 1);
    // Gives a search that had started too early the chance to show itself before the size is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(manager->filteredTranscriptions().size(), 3);
    clock.advance(1);
    EXPECT_TRUE(shows({"Banana bread"}));

    manager->setSearchText("");
    clock.advance(LocalTranscriptionManager::searchDebounceMs);
    // No clock step follows this call: filter and sort options do not wait for the delay.
    manager->setFilterOption(FilterOption::favorites);
    EXPECT_TRUE(shows({"Hello world"}));

    manager->setFilterOption(FilterOption::all);
    manager->setSortOption(SortOption::alphabetical);
    EXPECT_TRUE(shows({"apple pie", "Banana bread", "Hello world"}));

    // The saved entries are all remote, so the local filter leaves nothing.
    manager->setSourceFilter(SourceFilter::local);
    EXPECT_TRUE(shows({}));
}

// The reload that follows each save and delete finds what the list already holds and leaves the views alone.
TEST_F(HistoryManager, ASaveOrADeleteChangesOneRowOfTheListModel) {
    ASSERT_TRUE(save(entry("first", 60)).has_value());
    ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
    HistoryListModel& model = manager->listModel();
    // The tester and the spies are attached after the first save has settled, so they record what
    // the second entry causes and nothing earlier.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // Filled with a recording, a rewrite and a tag, because the reload compares what comes back
    // from the table with the list. A field that changed on the way would show up as a further
    // change.
    LocalTranscription second = entry("second");
    second.audioFileURL = QUrl::fromLocalFile(temporaryRecording());
    second.enhancedText = "Second.";
    second.tags = {"work"};
    ASSERT_TRUE(save(second).has_value());
    ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
    // Counted after the reload has ended, so a second insertion caused by it would be noticed.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(model.data(model.index(0), HistoryListModel::textRole), "second");

    // The first entry is "second", which has no age; its row is 0 and "first" remains.
    ASSERT_TRUE(await(manager->deleteTranscription(manager->transcriptions().first())).has_value());
    ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(texts(manager->filteredTranscriptions()), QStringList{"first"});
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(HistoryManager, DeletingManyRemovesRowsAndRecordingsInOneChangeOfTheList) {
    LocalTranscription recorded = entry("recorded");
    recorded.audioFileURL = QUrl::fromLocalFile(temporaryRecording());
    ASSERT_TRUE(save(recorded).has_value());
    ASSERT_TRUE(save(entry("plain", 30)).has_value());
    ASSERT_TRUE(save(entry("kept", 60)).has_value());
    ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
    QList<LocalTranscription> all = manager->transcriptions();
    // Sorting the copy by text gives fixed positions: 1 is "plain" and 2 is "recorded". The
    // entries deleted are thus one without and one with a recording.
    std::ranges::sort(all, {}, &LocalTranscription::text); // kept, plain, recorded
    const QList<LocalTranscription> doomed{all[1], all[2]};
    ASSERT_TRUE(doomed[1].audioFileURL);
    // Noted before the deletion, to check afterwards that the folder has gone too.
    const QString folder = QFileInfo(doomed[1].audioFileURL->toLocalFile()).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(folder));
    QSignalSpy changes(manager.operator->(), &LocalTranscriptionManager::transcriptionsChanged);

    ASSERT_TRUE(await(manager->deleteTranscriptions(doomed)).has_value());
    EXPECT_EQ(texts(manager->transcriptions()), QStringList{"kept"});
    // Two rows are removed but listeners hear of it once, so a view does not show a state with
    // just one of them gone.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(database.getAllTranscriptions()->size(), 1);

    // Deletes what is left by passing the manager its own list, down to an empty table.
    ASSERT_TRUE(await(manager->deleteTranscriptions(manager->transcriptions())).has_value());
    EXPECT_TRUE(manager->transcriptions().isEmpty());
    EXPECT_TRUE(database.getAllTranscriptions()->isEmpty());
}

// The screen's range follows the time: an entry made while a range is shown counts as of its own time.
TEST_F(HistoryManager, TheScreensDateRangeTakesInEntriesMadeWhileItIsShown) {
    // Declared before the screen, which uses it through CardServices and must be destroyed first.
    FakePasteboard pasteboard;
    TranscriptionHistoryView screen(
        *manager, clock, CardServices{pasteboard, FilePanels::desktop(), &RecordingPlaybacks::make});
    screen.show();
    // Two days are 172800 seconds, well outside today, so the chosen range hides the entry and the
    // screen shows its message instead of an empty list.
    ASSERT_TRUE(save(entry("two days ago", 2 * 24 * 3600)).has_value());
    screen.setDateRange(DateRange::today);
    EXPECT_TRUE(screen.displayedTranscriptions().isEmpty());
    EXPECT_TRUE(screen.noMatchState()->isVisibleTo(&screen));

    // The new entry is a minute later than the moment the range was chosen. A range with its end
    // fixed at that moment would leave it out.
    clock.advance(60'000);
    LocalTranscription fresh = entry("just now");
    // entry() dates from now0, so the time is set again from the advanced clock.
    fresh.createdAt = fresh.updatedAt = clock.now();
    ASSERT_TRUE(save(fresh).has_value());
    ASSERT_EQ(screen.displayedTranscriptions().size(), 1);
    EXPECT_EQ(screen.displayedTranscriptions().first().text, "just now");
    EXPECT_TRUE(screen.list()->isVisibleTo(&screen));

    screen.setDateRange(DateRange::all);
    // The wider range brings the older entry back, newest first.
    EXPECT_EQ(texts(screen.displayedTranscriptions()), (QStringList{"just now", "two days ago"}));
    ASSERT_TRUE(await(manager->deleteTranscription(fresh)).has_value());
    EXPECT_EQ(texts(screen.displayedTranscriptions()), QStringList{"two days ago"});
}

// A history the search hides says so; an empty history shows its empty list, as it always did.
TEST_F(HistoryManager, TheScreenSaysWhenTheSearchHidesEveryRecord) {
    FakePasteboard pasteboard;
    TranscriptionHistoryView screen(
        *manager, clock, CardServices{pasteboard, FilePanels::desktop(), &RecordingPlaybacks::make});
    screen.show();
    EXPECT_FALSE(screen.noMatchState()->isVisibleTo(&screen)) << "nothing stored is no search result";
    ASSERT_TRUE(save(entry("Banana bread")).has_value());
    // The search takes effect after the delay, so the clock is moved past it before the screen is
    // checked. "zebra" does not occur in the stored text.
    manager->setSearchText("zebra");
    clock.advance(LocalTranscriptionManager::searchDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return screen.noMatchState()->isVisibleTo(&screen); }));
    // List and message take turns: when one is visible, the other must be hidden, and clearing the
    // search swaps them back.
    EXPECT_FALSE(screen.list()->isVisibleTo(&screen));
    manager->setSearchText("");
    clock.advance(LocalTranscriptionManager::searchDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return screen.list()->isVisibleTo(&screen); }));
    EXPECT_FALSE(screen.noMatchState()->isVisibleTo(&screen));
}
