// The Models page in the desktop session: the program itself chosen and configured over the accessibility
// bus, and the page in this process downloading from a local server that sends a model slowly.
#include "models/CatalogueEntries.h"
#include "support/AccessibleControls.h"
#include "support/AccessibleWindows.h"
#include "support/SqlProbe.h"
#include "support/TestModels.h"
#include "support/TestServices.h"

#include "core/StoredValue.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelDownloader.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/views/ModelDownloads.h"
#include "models/views/ModelManagementView.h"
#include "models/views/UnifiedModelCard.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "storage/DataFolder.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/WhisperService.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Tests the Models page in two ways. ModelsInTheSession starts the program as a child process,
// presses its buttons by process id and checks what it wrote to its defaults file and database.
// The other test builds the page in this process, where ServedDownloads sends real downloads to
// SlowModelServer and the test steers the transfer while it runs. Both sides work asynchronously,
// so nearly every step polls with a time limit, and a step that relies on an earlier one first
// waits until its effect can be seen.
QString modelsFolder() {
    // The child process inherits this environment, so both processes resolve the same home folder
    // and a file placed here is the one the program finds.
    return QDir::home().filePath(".corvellan/models");
}

// Builds a new reader at each call, so a polling test sees values that the other process has
// written since the last look.
QVariant storedDefault(const QString& key) {
    UserDefaults defaults(UserDefaults::defaultFilePath()); // reads the file as the program left it
    return defaults.value(key);
}

// Each row comes back as one string with its columns joined by "|", for example "ggml-small|de|0"
// for German input without translation.
QStringList languageRows() {
    return SqlProbe(QDir(DataFolder::path()).filePath("app.sqlite3"))
        .rows("SELECT model_id, input_language, translate_to_english FROM model_language_settings "
              "WHERE model_id = 'ggml-small'");
}

// Holds one child process that a test may stop and start again. TearDown stops it too, so a failed
// assertion does not leave the program running.
class ModelsInTheSession : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Makes Qt on Linux switch on its accessibility support even when no assistive tool is
        // running; the tests find and press buttons through it.
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(CORVELLAN_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(5000));
        // Retries the press until it succeeds, so this one wait covers the program's start, its
        // window appearing and the move to Settings.
        ASSERT_TRUE(QTest::qWaitFor([&] { return AccessibleWindows::pressButton(pid(), "Settings"); }, 60000))
            << "no Settings tab";
    }
    void stop() {
        // Lets stop be called twice: the restart test calls it itself and TearDown calls it again.
        if (program.state() == QProcess::NotRunning)
            return;
        // Asks the program to quit and gives it ten seconds to do so by itself; it is killed only
        // after that.
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
    }
    // Read at each use and never stored, because a restart gives the program a new process id.
    qint64 pid() const { return program.processId(); }
    // Polls until the named card holds the named button. A button's text shows a card's state, so
    // this doubles as a wait for "Selected" or "Download Model".
    bool within(const QString& card, const QString& button, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return AccessibleWindows::hasButtonWithin(pid(), card, button); },
                               timeoutMs);
    }

    QProcess program;
};

TEST_F(ModelsInTheSession, aChosenLocalModelAndItsLanguageLastAcrossARestart) {
    ASSERT_TRUE(QDir().mkpath(modelsFolder()));
    // The file name is what makes this test model count as ggml-small. It is placed before the
    // start so that the program finds it on its first look, and QFile::copy fails if the target
    // already exists.
    ASSERT_TRUE(QFile::copy(TestModels::whisperModelPath(), QDir(modelsFolder()).filePath("ggml-small.bin")));
    start();

    ASSERT_TRUE(within("Whisper Small", "Select Model", 30000)) << "the Models page did not open";
    EXPECT_TRUE(within("Whisper Medium", "Download Model"));
    EXPECT_TRUE(within("Parakeet TDT 0.6b", "Download Model"));

    ASSERT_TRUE(AccessibleWindows::pressButtonWithin(pid(), "Whisper Small", "Select Model"));
    EXPECT_TRUE(within("Whisper Small", "Selected"));
    // The button and the stored setting change at different moments, so the file is polled
    // separately.
    EXPECT_TRUE(QTest::qWaitFor([] { return storedDefault("LocalTranscriptionEnabled").toBool(); }, 10000));

    // The first appearance stored English; German replaces it.
    ASSERT_TRUE(within("Whisper Small", "English", 30000));
    ASSERT_TRUE(AccessibleWindows::pressMenuItemWithin(pid(), "Whisper Small", "German"));
    EXPECT_TRUE(QTest::qWaitFor([] { return languageRows() == QStringList{"ggml-small|de|0"}; }, 10000))
        << languageRows().join(", ").toStdString();

    // stop waits for the process to end, so the second run starts from what the first one left on
    // disk.
    stop();
    start();
    EXPECT_TRUE(within("Whisper Small", "Selected", 30000));
    EXPECT_TRUE(within("Whisper Small", "German"));
}

TEST_F(ModelsInTheSession, aCloudModelWithoutAKeyLeadsToItsProvidersPage) {
    start();
    // Looks for "Cloud" inside "Models", and retries because the page may still be opening.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AccessibleWindows::pressButtonWithin(pid(), "Models", "Cloud"); }, 30000));
    ASSERT_TRUE(within("Whisper Turbo", "Add API Key"));
    ASSERT_TRUE(AccessibleWindows::pressButtonWithin(pid(), "Whisper Turbo", "Add API Key"));
    // The Providers page opens on Groq and takes the request.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto labels = AccessibleWindows::labelsBesideButton(pid(), "Providers");
            // The lookup can come back empty while the page is changing, so it is checked before
            // use.
            return labels && labels->contains("Groq");
        },
        20000));
    // An empty value shows that the request was taken; left in place, it would still be waiting
    // for the next reader.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return storedDefault("pendingSettingsTab").toString().isEmpty(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([] { return storedDefault("pendingProviderSelection").toString().isEmpty(); },
                                10000));
}

// Sends a model file at once when told to be fast; else in small pieces, one every 50 ms, up to the share
// of it the test allows, so the test sets how far the transfer gets.
class SlowModelServer : public QTcpServer {
public:
    explicit SlowModelServer(QByteArray body) : body_(std::move(body)) {
        // No port is given, so the system picks a free one; url reads it back and is therefore
        // usable only after construction.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    // Read when a request arrives, so a change affects the next download and not one already
    // running.
    bool fast = false;
    // The share is a total from the start of the file, not an addition: allow(0.3) followed by
    // allow(0.6) sends another 30 percent. A running transfer picks it up at its next tick.
    void allow(double share) { allowed_ = qsizetype(double(body_.size()) * share); }

private:
    void serve(QTcpSocket* socket) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Answers once the blank line that ends the request headers has come in. The property
            // keeps later data on the same socket from starting a second answer.
            if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            // The full length is announced even when only a share will be sent, so the client can
            // work out a percentage and can tell that a stalled transfer is not complete.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                          QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n");
            if (fast) {
                socket->write(body_);
                socket->disconnectFromHost();
                return;
            }
            // The timer is a child of the socket, so a client that cancels and disconnects takes
            // the timer with it and the sending ends.
            auto* timer = new QTimer(socket);
            // The count is shared because the timer's callback goes on using it after this handler
            // has returned.
            auto sent = std::make_shared<qsizetype>(0);
            // About sixty pieces at 50 ms each make a whole file last some three seconds. The
            // minimum of 1 keeps a body under 60 bytes from getting pieces of zero.
            const qsizetype piece = std::max<qsizetype>(1, body_.size() / 60);
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, piece] {
                // With a body of 600 bytes and a share of 0.3, the piece is 10 and the limit 180,
                // so eighteen ticks send data and the nineteenth gets a size of 0.
                const qsizetype size = std::min(piece, allowed_ - *sent);
                // The timer keeps running at the limit, so raising the share resumes the transfer.
                // Until then the connection stays open and silent.
                if (size <= 0)
                    return;
                socket->write(body_.mid(*sent, size));
                *sent += size;
                if (*sent >= body_.size()) {
                    timer->stop();
                    // Closes only after the last byte has been queued; Qt sends what is still
                    // waiting before it disconnects.
                    socket->disconnectFromHost();
                }
            });
            timer->start(50);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Starts at zero, so a slow transfer sends only its headers until the test allows a share.
    qsizetype allowed_ = 0;
    QByteArray body_;
};

// The program's downloads, with each catalogue address replaced by this test's server.
class ServedDownloads final : public ModelDownloads {
public:
    ServedDownloads(ModelDownloader& downloader, QString base)
        : base_(std::move(base)), real_{downloader, Qwen3Control{}} {}

    void downloadModel(const WhisperModel& model) override {
        // Changes a copy, so the caller's entry keeps its address. The id and file name stay the
        // same, so progress is found under the usual key and the file lands under its usual name.
        WhisperModel served = model;
        served.downloadURL = base_ + QStringLiteral("/models/") + model.fileName;
        real_.downloadModel(served);
    }
    QSet<QString> activeDownloads() const override { return real_.activeDownloads(); }
    std::optional<double> downloadProgress(const QString& id) const override {
        return real_.downloadProgress(id);
    }
    bool isProcessing(const QString& id) const override { return real_.isProcessing(id); }
    void cancelDownload(const QString& id) override { real_.cancelDownload(id); }
    std::expected<void, DomainError> deleteModel(const WhisperModel& model) override {
        return real_.deleteModel(model);
    }
    QFuture<std::optional<QString>> loadQwen3() override { return real_.loadQwen3(); }
    std::optional<double> qwen3DownloadProgress() const override { return real_.qwen3DownloadProgress(); }
    void deleteQwen3() override { real_.deleteQwen3(); }

private:
    QString base_;
    DownloaderModelDownloads real_;
};

// Reads the figure as an assistive tool would, through the label's accessible name, and gives an
// empty string when the label has no accessible interface.
QString labelText(QLabel* label) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Drops the last character before converting, so "30%" becomes 30.
int percent(QLabel* label) {
    return labelText(label).chopped(1).toInt();
}

// Hidden files are included, so a partial download kept under a dot name would also count as left
// behind.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(ModelsPageOnTheDesktop, downloadsCancelsSelectsAndDeletesFromALocalServer) {
    TestServices services{AppServices::Layer::engines};
    QFile model(TestModels::whisperModelPath());
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    SlowModelServer server(model.readAll());
    services.modelSources().setBundleFolders({});
    // Hub addresses are pointed at the local server as well, and this is done before the manager
    // starts.
    services.modelSources().setHubBaseURL(server.url("/hub"));
    const QString folder = services.modelSources().modelsDirectory();
    // No model yet, not even the one the desktop tests' setup puts in place.
    ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    awaitResult(services.modelManager().startup());

    // Unlike the page in the widget tests, this one runs on the system clock, so polls and
    // progress take real time. The cache getter returns an empty path, leaving the models folder
    // as the only source of the storage figure.
    ModelManagementView page(ModelPageServices{
        services.modelManager(),
        std::make_shared<ServedDownloads>(services.downloader(), server.url(QString())),
        services.modelCatalogue(), services.keychain(), UserDefaults::shared(), NotificationCenter::shared(),
        Clock::system(), [folder] { return folder; }, [] { return QString(); }});
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Looks the card up at each use and returns a guarded pointer, which turns null if the page
    // deletes that card during a wait.
    const auto card = [&](const char* name) { return QPointer<UnifiedModelCard>(page.card(name)); };
    const auto buttons = [&](const char* name) {
        return card(name) ? AccessibleControls::buttonNames(card(name)) : QStringList();
    };

    // A slow transfer shows a growing figure; cancelling it, while the rest never comes, leaves nothing
    // behind.
    server.allow(0.3);
    ASSERT_TRUE(AccessibleControls::press(card("Whisper Small"), "Download Model"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return percent(card("Whisper Small")->percentLabel()) > 0; }, 10000));
    // At most 30 here; raising the share to 0.6 lets the figure climb past it, which shows that
    // the label follows the transfer.
    const int first = percent(card("Whisper Small")->percentLabel());
    server.allow(0.6);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return percent(card("Whisper Small")->percentLabel()) > first; }, 10000));
    EXPECT_TRUE(buttons("Whisper Small").contains("Cancel download"));
    ASSERT_TRUE(AccessibleControls::press(card("Whisper Small"), "Cancel download"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttons("Whisper Small").contains("Download Model"); }, 10000));
    // The button can change before the partial file is gone, so the folder is polled on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return filesIn(folder).isEmpty(); }, 10000))
        << filesIn(folder).join(", ").toStdString();

    // A whole transfer selects its model.
    server.fast = true;
    ASSERT_TRUE(AccessibleControls::press(card("Whisper Small"), "Download Model"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons("Whisper Small").contains("Selected"); }, 20000));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("ggml-small.bin")));

    // Another model chosen, the first one can go, and the storage figure shrinks.
    ASSERT_TRUE(QFile::copy(TestModels::whisperModelPath(), QDir(folder).filePath("ggml-medium.bin")));
    ASSERT_TRUE(AccessibleControls::press(&page, "Refresh"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons("Whisper Medium").contains("Select Model"); }, 5000));
    // Both files are copies of the same model, so the figure must be exactly twice its size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.storageBytes() == 2 * model.size(); }, 5000));
    // The selected model cannot be deleted. Choosing the second one is what brings up "Delete
    // model" on the first.
    ASSERT_TRUE(AccessibleControls::press(card("Whisper Medium"), "Select Model"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons("Whisper Small").contains("Delete model"); }, 5000));
    ASSERT_TRUE(AccessibleControls::press(card("Whisper Small"), "Delete model"));
    // Retries until the confirmation is there to be pressed. "Delete" is the button in the alert;
    // "Delete model" is the one on the card.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AccessibleControls::press(&page, "Delete"); }, 5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !QFile::exists(QDir(folder).filePath("ggml-small.bin")); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.storageBytes() == model.size(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttons("Whisper Small").contains("Download Model"); }, 5000));
    // Choosing a model queues a preload on this thread. The pause lets it start, and the next line
    // waits for it to end before the services are destroyed.
    QTest::qWait(100);
    awaitResult(services.whisper().preloadModel());
}

} // namespace
