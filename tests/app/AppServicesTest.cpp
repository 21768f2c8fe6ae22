#include "app/AppServices.h"
#include "cloud/AuthService.h"
#include "cloud/HttpSession.h"
#include "core/WhenReady.h"
#include "models/CatalogueEntries.h"
#include "models/ModelDownloader.h"
#include "models/ModelSources.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "support/FakeHttpServer.h"
#include "support/InMemorySecretStore.h"
#include "support/TestModels.h"
#include "support/TestServices.h"
#include "support/TestSpeech.h"
#include "transcription/WhisperService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {
constexpr const char* tinyId = "00000000-0000-0000-0000-000000000001"; // ggml-tiny.bin
constexpr const char* baseId = "00000000-0000-0000-0000-000000000002"; // ggml-base.bin
} // namespace

TEST(AppServices, TheSharedFacilitiesAreReachableOnlyWhileTheirOwnerHoldsThem) {
    {
        TestServices services{AppServices::Layer::storage};
        EXPECT_EQ(&UserDefaults::shared(), &services.defaults());
        EXPECT_EQ(&NotificationCenter::shared(), &services.notifications());
    }
    EXPECT_EQ(SharedInstance<UserDefaults>::find(), nullptr);
    EXPECT_EQ(SharedInstance<NotificationCenter>::find(), nullptr);
    EXPECT_DEATH(UserDefaults::shared(), "UserDefaults::shared\\(\\) used before the owner made it");
}

// Every service, with a reply that comes late from the server, and a keyring that holds every lookup until
// the services start to go and stays slow after that; an account lookup is under way. Callbacks count into
// handled.
class AppServicesQuit : public ::testing::Test {
protected:
    void SetUp() override {
        late_.delayMs = 30000;
        server_.setDefaultReply(late_);
        services_ = std::make_unique<TestServices>(AppServices::Layer::all);
        services_->platform().secrets->setHook([this](InMemorySecretStore::Operation, const QString&, bool) {
            lookupStarted_.release();
            if (!open_)
                gate_.tryAcquire(1, 10000);
            QThread::msleep(100);
        });
        AuthService& auth = services_->auth();
        whenReady(&auth, auth.getAuthToken(), [this](const std::optional<QString>&) { ++handled_; });
    }

    // Waits for the lookup and the server's first request, then lets the keyring go on and destroys the
    // services; whether that took far less than the reply's delay, so nothing waited for the server.
    void quitPromptly() {
        ASSERT_TRUE(lookupStarted_.tryAcquire(1, 5000));
        ASSERT_TRUE(server_.waitForRequests(1));
        QElapsedTimer elapsed;
        elapsed.start();
        open_ = true;
        gate_.release();
        services_.reset();
        EXPECT_LT(elapsed.elapsed(), late_.delayMs / 2);
    }

    // Nothing that was under way calls back once the services are gone.
    void expectNothingHandledLate() {
        QTest::qWait(400);
        QCoreApplication::processEvents();
        EXPECT_EQ(handled_, 0);
    }

    FakeHttpServer server_;
    FakeHttpReply late_ = FakeHttpReply::text(200, "weights");
    std::unique_ptr<TestServices> services_;
    QSemaphore lookupStarted_;
    QSemaphore gate_;
    std::atomic<bool> open_ = false;
    std::atomic<int> handled_ = 0;
};

TEST_F(AppServicesQuit, GoWithoutWaitingForAReplyAndDropWhatArrivesLate) {
    HttpRequest request;
    request.url = server_.url("/slow");
    AuthService& auth = services_->auth();
    whenReady(&auth, services_->http().send(request), [this](const HttpSession::Result&) { ++handled_; });
    quitPromptly();
    expectNothingHandledLate();
}

TEST_F(AppServicesQuit, GoPromptlyWithADownloadALoadAndATranscriptionUnderWay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString models = dir.filePath(QStringLiteral("models"));
    ASSERT_TRUE(QDir().mkpath(models));
    ASSERT_TRUE(
        QFile::copy(TestModels::whisperModelPath(), QDir(models).filePath(QStringLiteral("ggml-tiny.bin"))));
    // Long enough that the run is still under way when the services go.
    QString words;
    for (int i = 0; i < 8; ++i)
        words += QStringLiteral("Please send the quarterly report to the whole team before lunch. ");
    const QString speech = TestSpeech::makeSpeechWav(words, dir.filePath(QStringLiteral("speech.wav")));
    ASSERT_FALSE(speech.isEmpty());
    TestModels::limitProcessors(4);

    services_->modelSources().setModelsDirectory(models);
    WhisperService& whisper = services_->whisper();
    whisper.selectModel(catalogueEntry(services_->modelSources(), tinyId)); // starts the model's load
    const auto transcription = whisper.transcribe(speech, QStringLiteral("auto"), false);
    whenReady(&whisper, transcription, [this](const WhisperService::TranscriptionOutcome&) { ++handled_; });
    WhisperModel base = catalogueEntry(services_->modelSources(), baseId);
    base.downloadURL = server_.url(QStringLiteral("/models/ggml-base.bin")).toString();
    services_->downloader().downloadModel(base);
    ASSERT_TRUE(QTest::qWaitFor([&] { return whisper.isTranscribing(); }, 10000));

    quitPromptly();
    // Stopped on the way rather than waited for: the model would have heard words in it.
    ASSERT_TRUE(transcription.isFinished());
    EXPECT_FALSE(transcription.result());
    expectNothingHandledLate();
}
