// Downloads against a local HTTP server: what ends up in the models folder, the states and the notifications.
#include "core/Notifications.h"
#include "models/CatalogueEntries.h"
#include "support/FakeClock.h"
#include "support/FakeHttpServer.h"
#include "support/NotificationRecorder.h"
#include "support/TestServices.h"
#include "support/ZipBuilder.h"

#include "core/StoredValue.h"
#include "models/FileDownload.h"
#include "models/LocalModelChoice.h"
#include "models/ModelDownloader.h"
#include "models/ModelFiles.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelRegistry.h"
#include "models/WhisperModelCatalog.h"
#include "platform/UserDefaults.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WhisperService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr const char* tinyId = "00000000-0000-0000-0000-000000000001";     // ggml-tiny.bin, no checksum
constexpr const char* smallQ5Id = "00000000-0000-0000-0000-000000000050";  // ggml-small-q5_1.bin, checksum
constexpr const char* parakeetId = "00000000-0000-0000-0000-000000000020"; // an archive folder

// Runs a real ModelDownloader against a local server that plays both sources: model() points the
// primary address at /models/ and SetUp puts the hub at /hub, so request paths tell which source
// was asked. A test sets the server's replies, calls downloadModel, waits in waitForEnd, and then
// compares the folder's content, the state and the recorded notifications. Each test has a models
// folder of its own.
class ModelDownloaderTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    void SetUp() override {
        ASSERT_TRUE(models_.isValid());
        services_.modelSources().setModelsDirectory(models_.path());
        // With no bundle folder, a model can count as installed only through the temporary models
        // folder.
        services_.modelSources().setBundleFolders({});
        // The downloader exists before SetUp runs, so it has to read these settings when a
        // download starts, not when it is built.
        services_.modelSources().setHubBaseURL(server_.url(QStringLiteral("/hub")).toString());
    }

    // The catalogue entry, served from this test's server.
    WhisperModel model(const char* id) const {
        WhisperModel m = catalogueEntry(services_.modelSources(), id);
        // Only the address changes; id, file name and with them the published checksum stay those
        // of the real entry.
        m.downloadURL = server_.url(QStringLiteral("/models/") + m.fileName).toString();
        return m;
    }

    // Runs the event loop until the download has completed or failed and returns which. Idle does
    // not count as an end, so waiting after a cancel would run into the timeout.
    DownloadState::Kind waitForEnd(const WhisperModel& m) {
        const QString id = StoredValue::uuidText(m.id);
        const auto ended = [&] {
            const auto kind = downloader_.downloadState(id).kind;
            return kind == DownloadState::Kind::completed || kind == DownloadState::Kind::failed;
        };
        EXPECT_TRUE(QTest::qWaitFor(ended, 20000));
        // By the time the state shows an end, the model must have left the active set, or a card
        // would show a finished transfer as running.
        EXPECT_FALSE(downloader_.activeDownloads().contains(id));
        return downloader_.downloadState(id).kind;
    }

    // The paths of the requests the server has recorded, retries by the network layer included.
    QStringList requestPaths() const {
        QStringList paths;
        for (const FakeHttpRequest& request : server_.requests())
            paths << QString::fromUtf8(request.path());
        return paths;
    }

    // Everything in the models folder, hidden entries included, relative to it.
    QStringList modelsFolderContent() const {
        QStringList found;
        // Hidden entries matter because a leftover partial file starts with a dot and would
        // otherwise go unnoticed. Folders are listed as entries of their own beside their files.
        QDirIterator it(models_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(models_.path()).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    QByteArray installed(const QString& relative) const {
        QFile file(QDir(models_.path()).filePath(relative));
        // The marker keeps a missing file apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir models_;
    FakeHttpServer server_;
    FakeClock clock_;
    // The order of these members counts: service_ refers to clock_ and choice_, and downloader_ to
    // service_. They are destroyed in reverse, so none is left referring to something already
    // gone.
    LocalModelChoice choice_{UserDefaults::shared(), services_.modelSources()};
    WhisperService service_{
        WhisperService::Environment{clock_, choice_, services_.parakeet(), services_.qwen3()}};
    ModelDownloader downloader_{services_.modelSources(), service_};
    NotificationRecorder notes_;
};

TEST_F(ModelDownloaderTest, installsAWholeFileFromThePrimarySource) {
    server_.enqueue(FakeHttpReply::text(200, "ggml tiny weights"));
    const WhisperModel tiny = model(tinyId);
    downloader_.downloadModel(tiny);
    downloader_.downloadModel(tiny); // a second request while it runs changes nothing

    EXPECT_EQ(waitForEnd(tiny), DownloadState::Kind::completed);
    // One path for two calls shows that the second did not start a transfer of its own.
    EXPECT_EQ(requestPaths(), QStringList{"/models/ggml-tiny.bin"});
    EXPECT_EQ(modelsFolderContent(), QStringList{"ggml-tiny.bin"}); // no partial file is left
    EXPECT_EQ(installed("ggml-tiny.bin"), "ggml tiny weights");
    ASSERT_EQ(notes_.count(Notifications::modelDownloadCompleted), 1);
    EXPECT_EQ(notes_.named(Notifications::modelDownloadCompleted).first().userInfo.value("modelId"), tinyId);
    // How many progress reports arrive depends on how the body is split up, so only a minimum is
    // fixed.
    EXPECT_GE(notes_.count(Notifications::modelDownloadProgress), 1);
    // The downloader passes its progress on to the service, under the same id text, and it ends at
    // the full 1.0.
    EXPECT_DOUBLE_EQ(service_.downloadProgress().value(tinyId), 1.0);
    EXPECT_TRUE(ModelFiles::isInstalled(tinyId, services_.modelSources()));

    // Installed: a new request completes without a transfer and without an announcement.
    notes_.clear();
    downloader_.downloadModel(tiny);
    EXPECT_EQ(downloader_.downloadState(tinyId).kind, DownloadState::Kind::completed);
    // The count is still the one from the first download, so the file in the folder was enough.
    EXPECT_EQ(server_.requests().size(), 1);
    EXPECT_TRUE(notes_.all().isEmpty());
}

TEST_F(ModelDownloaderTest, aDroppedConnectionFallsBackToTheHubOnce) {
    // Every connection to the primary source drops (the network layer itself retries a dropped GET once).
    server_.setHandler([](const FakeHttpRequest& request) {
        return request.path().startsWith("/models/") ? FakeHttpReply::drop()
                                                     : FakeHttpReply::text(200, "from the hub");
    });
    const WhisperModel tiny = model(tinyId);
    downloader_.downloadModel(tiny);

    EXPECT_EQ(waitForEnd(tiny), DownloadState::Kind::completed);
    // Only the last path is compared, because the retry makes the number of earlier requests to
    // the primary source vary. The hub address is the base, a fixed middle part and the file name.
    EXPECT_EQ(requestPaths().last(), "/hub/whisper.cpp/resolve/main/ggml-tiny.bin");
    EXPECT_EQ(requestPaths().count("/hub/whisper.cpp/resolve/main/ggml-tiny.bin"), 1);
    EXPECT_EQ(installed("ggml-tiny.bin"), "from the hub");
    // The first source's failure stays internal as long as the second one delivers.
    EXPECT_EQ(notes_.count(Notifications::modelDownloadFailed), 0);
}

// An error page is a failed transfer: the fallback is tried, then the download fails; nothing is installed.
TEST_F(ModelDownloaderTest, anErrorStatusIsAFailedTransferNotAModel) {
    // The default reply answers both sources, so the fallback meets the same error page.
    server_.setDefaultReply(FakeHttpReply::text(404, "<html>Not Found</html>"));
    const WhisperModel tiny = model(tinyId);
    downloader_.downloadModel(tiny);

    EXPECT_EQ(waitForEnd(tiny), DownloadState::Kind::failed);
    // One request to each source: an answered request is not repeated the way a dropped one is.
    EXPECT_EQ(server_.requests().size(), 2);
    EXPECT_TRUE(modelsFolderContent().isEmpty());
    EXPECT_EQ(notes_.count(Notifications::modelDownloadCompleted), 0);
    // Two transfers failed, yet the failure is announced once, for the download as a whole.
    ASSERT_EQ(notes_.count(Notifications::modelDownloadFailed), 1);
    const DownloadState state = downloader_.downloadState(tinyId);
    ASSERT_TRUE(state.error);
    // The HTTP status is handed on as the error's code.
    EXPECT_EQ(state.error->code, 404);
    EXPECT_FALSE(ModelFiles::isInstalled(tinyId, services_.modelSources()));
}

TEST_F(ModelDownloaderTest, aFileThatDoesNotMatchItsChecksumIsDeletedAndFails) {
    server_.setDefaultReply(FakeHttpReply::text(200, "not the published model"));
    // This entry has a published checksum, unlike tiny, which is why the other tests can install
    // short made-up bodies for tiny.
    const WhisperModel small = model(smallQ5Id);
    downloader_.downloadModel(small);

    EXPECT_EQ(waitForEnd(small), DownloadState::Kind::failed);
    EXPECT_TRUE(modelsFolderContent().isEmpty());
    EXPECT_EQ(notes_.count(Notifications::modelDownloadCompleted), 0);
    const DownloadState state = downloader_.downloadState(smallQ5Id);
    ASSERT_TRUE(state.error);
    EXPECT_EQ(state.error->message, "The downloaded file does not match its checksum.");
}

TEST_F(ModelDownloaderTest, cancelStopsTheTransferWithoutFallbackOrLeftovers) {
    // The reply is held back for three seconds, which leaves time to cancel while the transfer is
    // still open.
    FakeHttpReply slow = FakeHttpReply::text(200, QByteArray(64 * 1024, 'x'));
    slow.delayMs = 3000;
    server_.setDefaultReply(slow);
    const WhisperModel tiny = model(tinyId);
    downloader_.downloadModel(tiny);
    // The request must have arrived first, or the cancel would only test a transfer that never
    // began.
    ASSERT_TRUE(server_.waitForRequests(1));

    downloader_.cancelDownload(tinyId);
    // Checked without running the event loop in between: the state and the active set change
    // within the cancel call itself.
    EXPECT_EQ(downloader_.downloadState(tinyId).kind, DownloadState::Kind::idle);
    EXPECT_TRUE(downloader_.activeDownloads().isEmpty());

    // Leaves time for a fallback request or a late failure notice to show up if the cancel were
    // taken for a failed transfer.
    QTest::qWait(500);
    EXPECT_EQ(server_.requests().size(), 1);
    EXPECT_EQ(notes_.count(Notifications::modelDownloadFailed), 0);
    EXPECT_TRUE(modelsFolderContent().isEmpty());

    // A new request after a cancel starts again from the primary source.
    server_.setDefaultReply(FakeHttpReply::text(200, "second try"));
    downloader_.downloadModel(tiny);
    EXPECT_EQ(waitForEnd(tiny), DownloadState::Kind::completed);
    EXPECT_EQ(requestPaths().last(), "/models/ggml-tiny.bin");
}

// What a helper says is never simply believed: a report line must end, and the checksum is the file's own.
TEST_F(ModelDownloaderTest, aHelperThatIsMissingOrMisbehavesFailsTheDownloadWithoutLeftovers) {
    // The server would deliver properly, so each failure below comes from the helper.
    server_.setDefaultReply(FakeHttpReply::text(200, "ggml tiny weights"));
    // The variable belongs to the whole process, so the value is kept and put back at the end for
    // the tests that follow.
    const QByteArray helper = qgetenv("CORVELLAN_FETCH_PROGRAM");
    QTemporaryDir scripts;
    // Writes a small shell script that its owner may execute. The file closes as the lambda
    // returns, so the text is on disk before the script is run.
    const auto script = [&scripts](const char* name, const QString& body) {
        QFile file(scripts.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    };
    // The cases are a program that does not exist, one that exits without a report, one that never
    // ends its line and one that reports a false success. The third sends 100000 characters and
    // then sleeps for 30 seconds, while waitForEnd allows 20, so it has to be given up for the
    // endless line and not for its exit.
    const struct {
        QString program;
        const char* id;
        const char* message;
    } cases[] = {
        {"/nonexistent/corvellan-fetch", tinyId, "The download helper could not start"},
        {"/bin/false", tinyId, "The download helper stopped before the transfer ended."},
        {script("endless-line", "head -c 100000 /dev/zero | tr '\\0' x; exec sleep 30"), tinyId,
         "The download helper sent an unreadable report."},
        // Writes nothing, yet claims the published checksum.
        {script("claims-done",
                "echo done " + *UnifiedModelRegistry::sha256For(QUuid::fromString(QLatin1String(smallQ5Id)))),
         smallQ5Id, "The downloaded file does not match its checksum."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        // Set anew before each download, so the program's path must be looked up per transfer and
        // not remembered.
        qputenv("CORVELLAN_FETCH_PROGRAM", c.program.toUtf8());
        const WhisperModel m = model(c.id);
        downloader_.downloadModel(m);
        EXPECT_EQ(waitForEnd(m), DownloadState::Kind::failed);
        const DownloadState state = downloader_.downloadState(c.id);
        ASSERT_TRUE(state.error);
        // Only the beginning is compared, so that a message may go on with details.
        EXPECT_TRUE(state.error->message.startsWith(QLatin1String(c.message)))
            << state.error->message.toStdString();
        EXPECT_TRUE(modelsFolderContent().isEmpty());
        EXPECT_FALSE(ModelFiles::isInstalled(c.id, services_.modelSources()));
    }
    qputenv("CORVELLAN_FETCH_PROGRAM", helper);
}

// A full disk stops the transfer at the first write that fails, not after the whole body came.
TEST_F(ModelDownloaderTest, theHelperStopsAtTheFirstFailedWrite) {
    FakeHttpReply held = FakeHttpReply::text(200, QByteArray(512 * 1024, 'w'));
    held.holdMidBody = true; // the rest never comes unless the helper waits for it
    server_.setDefaultReply(held);
    QProcess helper;
    // The helper is run directly, with the address and the target file as its arguments. On Linux
    // every write to /dev/full fails as if the disk were full.
    helper.start(FileDownload::fetchProgram(),
                 {server_.url("/models/ggml-tiny.bin").toString(), "/dev/full"});
    // The server holds back the rest of the body, so a helper that wanted all of it before giving
    // up would still be running at the timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(helper.exitCode(), 1);
    // Trimming removes the final line break, which would otherwise make the last entry an empty
    // one.
    const QList<QByteArray> lines = helper.readAllStandardOutput().trimmed().split('\n');
    EXPECT_TRUE(lines.last().startsWith("write ")) << lines.last().toStdString();
}

// What a run killed mid-download left goes at the next start; a transfer under way keeps its file.
TEST_F(ModelDownloaderTest, leftoversGoButARunningTransferKeepsItsFile) {
    FakeHttpReply held = FakeHttpReply::text(200, QByteArray(64 * 1024, 'w'));
    held.holdMidBody = true;
    server_.setDefaultReply(held);
    const WhisperModel tiny = model(tinyId);
    downloader_.downloadModel(tiny);
    // The single entry is the running transfer's partial file; its name is noted to check that the
    // cleaning spares it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modelsFolderContent().size() == 1; }, 10000));
    const QString running = modelsFolderContent().first();
    // Leftovers are recognised by a dot, an id and the ending .download. The name .notes.download
    // has the dot and the ending but no id, so it must survive.
    const QString leftover = "." + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".download";
    for (const QString& name : {leftover, QString("ggml-base.bin"), QString(".notes.download")}) {
        QFile file(QDir(models_.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    FileDownload::removeLeftovers(models_.path());
    QStringList kept{running, ".notes.download", "ggml-base.bin"}; // a name of another kind stays too
    // modelsFolderContent returns sorted names, so the expected list has to be sorted too.
    kept.sort();
    EXPECT_EQ(modelsFolderContent(), kept);
    server_.releaseHeld();
    EXPECT_EQ(waitForEnd(tiny), DownloadState::Kind::completed);
    // The full size shows that the transfer went on writing to the file it had before the
    // cleaning.
    EXPECT_EQ(installed("ggml-tiny.bin").size(), 64 * 1024);
}

// One served body and what the models folder must hold after it. PrintTo makes the test output
// show the name in place of the raw bytes.
struct ArchiveCase {
    const char* name;
    QByteArray body;
    bool installs;
    QStringList content; // of the models folder afterwards
    friend void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ModelArchiveTest : public ModelDownloaderTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ModelArchiveTest, installsTheParakeetModelAsItsFolder) {
    server_.setDefaultReply(FakeHttpReply::text(200, GetParam().body));
    const WhisperModel parakeet = model(parakeetId);
    downloader_.downloadModel(parakeet);

    EXPECT_EQ(waitForEnd(parakeet),
              GetParam().installs ? DownloadState::Kind::completed : DownloadState::Kind::failed);
    // The whole folder is compared, so an archive or an unpacking folder left behind would fail
    // the case as well.
    EXPECT_EQ(modelsFolderContent(), GetParam().content);
    EXPECT_EQ(notes_.count(Notifications::modelDownloadCompleted), GetParam().installs ? 1 : 0);
    if (!GetParam().installs) {
        ASSERT_TRUE(downloader_.downloadState(parakeetId).error);
        // The message ends with the status of the unpacking, which is left open here.
        EXPECT_TRUE(
            downloader_.downloadState(parakeetId).error->message.startsWith("Unzip failed with status "));
    }
}

// However the archive is laid out, the result is one folder under the model's own name: a single
// inner folder is renamed, loose files are gathered, and hidden entries are ignored when judging
// which of the two it is. A body that is no zip is stored as model.bin, whereas one that starts
// like a zip but cannot be unpacked fails and leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ModelArchiveTest,
    ::testing::Values(
        ArchiveCase{"oneFolderTakesTheModelsName",
                    ZipBuilder().folder("whatever").file("whatever/model.bin", "weights").bytes(),
                    true,
                    {"parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml/model.bin"}},
        ArchiveCase{"hiddenEntriesDoNotCount",
                    ZipBuilder().folder("inner").file("inner/model.bin", "w").file(".DS_Store", "x").bytes(),
                    true,
                    {"parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml/model.bin"}},
        ArchiveCase{"looseFilesAreGathered",
                    ZipBuilder().file("model.bin", "weights").file("vocab.txt", "a b c").bytes(),
                    true,
                    {"parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml/model.bin",
                     "parakeet-tdt-0.6b-v3-coreml/vocab.txt"}},
        ArchiveCase{"aPlainModelFileBecomesTheFoldersFile",
                    "ggml parakeet weights",
                    true,
                    {"parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml/model.bin"}},
        ArchiveCase{"aCorruptZipFails", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\x7f'), false, {}}));

TEST_F(ModelDownloaderTest, aModelNoLongerListedEndsFailedWithoutItsFile) {
    WhisperModel unlisted = model(tinyId);
    // A random id that the catalogue does not have. The transfer itself succeeds, so the failure
    // comes from the missing entry, and the file already fetched has to go again.
    unlisted.id = QUuid::createUuid();
    unlisted.fileName = QStringLiteral("ggml-unlisted.bin");
    server_.setDefaultReply(FakeHttpReply::text(200, "weights"));
    downloader_.downloadModel(unlisted);

    EXPECT_EQ(waitForEnd(unlisted), DownloadState::Kind::failed);
    EXPECT_TRUE(modelsFolderContent().isEmpty());
    EXPECT_EQ(notes_.count(Notifications::modelDownloadCompleted), 0);
}

TEST_F(ModelDownloaderTest, anAddressThatIsNotUsableFailsAtOnce) {
    WhisperModel tiny = model(tinyId);
    tiny.downloadURL = QStringLiteral("ftp://example.com/ggml-tiny.bin");
    downloader_.downloadModel(tiny);

    // Read without running the event loop: the address is rejected inside downloadModel, before a
    // transfer or a fallback to the hub begins. Unlike a failed transfer, this sends no
    // notification.
    const DownloadState state = downloader_.downloadState(tinyId);
    EXPECT_EQ(state.kind, DownloadState::Kind::failed);
    ASSERT_TRUE(state.error);
    EXPECT_EQ(state.error->message, "Invalid download URL: ftp://example.com/ggml-tiny.bin");
    EXPECT_TRUE(downloader_.activeDownloads().isEmpty());
    EXPECT_TRUE(notes_.all().isEmpty());
    EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(ModelDownloaderTest, deleteRemovesTheModelAndItsLegacyCompanions) {
    WhisperModel tiny = model(tinyId);
    // Nothing is fetched from this address; its last part names the companion archive to delete.
    tiny.coreMLURL = QStringLiteral("https://example.com/models/ggml-tiny-encoder.mlmodelc.zip");
    const QDir folder(models_.path());
    for (const char* name :
         {"ggml-tiny.bin", "ggml-tiny.bin.zip", "ggml-tiny-encoder.mlmodelc.zip", "keep.bin"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(downloader_.deleteModel(tiny));
    // Companions go by their exact names, derived from the model file and the address above, so an
    // unrelated file stays.
    EXPECT_EQ(modelsFolderContent(), QStringList{"keep.bin"});
    EXPECT_EQ(downloader_.downloadState(tinyId).kind, DownloadState::Kind::idle);
    EXPECT_TRUE(downloader_.deleteModel(tiny)); // nothing installed is no error
}

} // namespace
