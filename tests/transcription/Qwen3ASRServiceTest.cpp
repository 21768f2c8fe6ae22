// The Qwen3 engine around its recognizer layer: this system has none, so a test recognizer stands in where
// the engine's own work (shared loads, progress, audio, results) is under test.
#include "models/CatalogueEntries.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"
#include "support/TestSpeech.h"
#include "support/ZipBuilder.h"

#include "models/ModelFiles.h"
#include "models/ModelSources.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/Qwen3Recognizer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Tests the Qwen3 engine's loading, downloading, transcribing and deleting without a real model. A
// scripted recognizer returns fixed text and records what it was given, while a fake server
// answers downloads and keeps the requests. The loader and cache folders are set on the
// Qwen3Recognizer class and not on a service, so they outlast a test unless reset.
class ScriptedRecognizer : public Qwen3Recognizer {
public:
    explicit ScriptedRecognizer(QString text) : text_(std::move(text)) {}
    // Overlapping transcriptions call it from two pool threads at once.
    QString transcribe(const std::vector<float>& samples, int sampleRate, const QString& language) override {
        const std::lock_guard lock(mutex_);
        sampleCount = samples.size();
        rate = sampleRate;
        languages << language;
        return text_;
    }
    // Read by the tests without the lock, which is fine only after every transcription has been
    // awaited.
    std::size_t sampleCount = 0;
    int rate = 0;
    QStringList languages;

private:
    std::mutex mutex_;
    QString text_;
};

class Qwen3ASRServiceTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        services_.modelSources().setModelsDirectory(dir_.filePath("models"));
        // Sends model downloads to the fake server, so a test can count them and none needs the
        // network.
        services_.modelSources().setContentBaseURL(server_.url().toString());
        speech_ = TestSpeech::makeSpeechWav("Testing the other engine.", dir_.filePath("speech.wav"));
        ASSERT_FALSE(speech_.isEmpty());
    }
    // The loader installed below captures this fixture, so it must not survive it.
    void TearDown() override { Qwen3Recognizer::setLoader({}); }

    // An empty weights file in the right folder is enough for the engine to treat the model as
    // downloaded.
    void installModelFiles() {
        ASSERT_TRUE(QDir().mkpath(ModelFiles::qwen3Folder(services_.modelSources())));
        ASSERT_TRUE(
            QFile(QDir(ModelFiles::qwen3Folder(services_.modelSources())).filePath("model.safetensors"))
                .open(QIODevice::WriteOnly));
    }

    // A recognizer whose load takes a while, so that calls overlap.
    void installRecognizer(const QString& text) {
        recognizer_ = std::make_shared<ScriptedRecognizer>(text);
        Qwen3Recognizer::setLoader(
            [this](const QString&, const QString& folder, bool, const Qwen3Recognizer::Progress& progress)
                -> std::expected<std::shared_ptr<Qwen3Recognizer>, DomainError> {
                // Counts real loads, so a test can tell a shared load from two separate ones.
                ++loads_;
                loadedFrom_ = folder;
                progress(0.5, "loading");
                // Long enough for a second call to arrive while the first load is still running.
                QThread::msleep(300);
                return recognizer_;
            });
    }

    QTemporaryDir dir_;
    FakeHttpServer server_;
    QString speech_;
    std::shared_ptr<ScriptedRecognizer> recognizer_;
    std::atomic<int> loads_{0};
    QString loadedFrom_;
};

TEST_F(Qwen3ASRServiceTest, withoutARecognizerNothingIsDownloadedAndTheErrorIsClear) {
    Qwen3ASRService service{services_.modelSources()};
    const auto loaded = awaitResult(service.loadModel());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().description(), "The Qwen3 speech model is not available on this system.");
    const auto outcome = awaitResult(service.transcribe(speech_, "auto"));
    ASSERT_FALSE(outcome);
    // Transcribing needs the model first, so it fails with the same error as the load.
    EXPECT_EQ(outcome.error(), loaded.error());
    // Gives a stray download time to reach the server before the empty request list is checked.
    QTest::qWait(100);
    EXPECT_TRUE(server_.requests().isEmpty());
    EXPECT_FALSE(service.isDownloading());
}

// Two overlapping transcriptions on an unloaded engine share one load; both get their text.
TEST_F(Qwen3ASRServiceTest, overlappingCallsShareOneLoad) {
    installModelFiles();
    installRecognizer("  hello from qwen  ");
    Qwen3ASRService service{services_.modelSources()};
    // Both calls are started before either is awaited; awaiting the first here would leave nothing
    // to overlap.
    const auto first = service.transcribe(speech_, "auto");
    const auto second = service.transcribe(speech_, "de");
    const auto a = awaitResult(first);
    const auto b = awaitResult(second);

    ASSERT_TRUE(a) << qPrintable(a.error().description());
    ASSERT_TRUE(b) << qPrintable(b.error().description());
    EXPECT_EQ(loads_.load(), 1);
    EXPECT_EQ(loadedFrom_, ModelFiles::qwen3Folder(services_.modelSources()));
    EXPECT_TRUE(server_.requests().isEmpty()); // the model was on disk
    EXPECT_EQ(a->text, "  hello from qwen  "); // returned as the recognizer gave it
    // The caller sees "en" for "auto", although the recognizer itself was passed an empty
    // language.
    EXPECT_EQ(a->language, "en");
    EXPECT_EQ(b->language, "de");
    EXPECT_EQ(a->modelUsed, "Qwen3 ASR");
    EXPECT_TRUE(a->segments.isEmpty());
    EXPECT_EQ(a->confidence, std::nullopt);
    EXPECT_EQ(recognizer_->rate, 16000);
    EXPECT_EQ(recognizer_->sampleCount, TestSpeech::readSamples(speech_).size());
    // The duration follows from the samples at 16000 per second: 32000 samples would give 2.0
    // seconds.
    EXPECT_NEAR(a->duration, double(recognizer_->sampleCount) / 16000.0, 1e-9);
    QStringList languages = recognizer_->languages;
    // The two calls may reach the recognizer in either order, so the list is sorted before
    // comparing.
    languages.sort();
    EXPECT_EQ(languages, (QStringList{"", "de"})); // "auto" lets the model detect it
    // The loader last reported 0.5; the engine itself brings the progress to 1.0 when the load is
    // done.
    EXPECT_DOUBLE_EQ(service.downloadProgress(), 1.0);
    EXPECT_TRUE(service.isLoaded());
    EXPECT_EQ(service.activeDownloadProgress(), std::nullopt);
}

// The archive comes from the content server and must match the published checksum before it is unpacked.
TEST_F(Qwen3ASRServiceTest, anArchiveThatDoesNotMatchItsChecksumIsNotUnpacked) {
    // Without a recognizer the engine would give up before downloading, and the checksum would
    // never be tested.
    installRecognizer("unused");
    // A well-formed archive holding the expected file name, so a refusal comes from the checksum
    // and not from unpacking.
    server_.setDefaultReply(FakeHttpReply::text(200, ZipBuilder().file("model.safetensors", "w").bytes()));
    Qwen3ASRService service{services_.modelSources()};
    const auto loaded = awaitResult(service.loadModel());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().description(), "The downloaded file does not match its checksum.");
    ASSERT_EQ(server_.requests().size(), 1);
    EXPECT_EQ(server_.requests().first().path(), "/models/qwen3-asr-base.zip");
    EXPECT_FALSE(isQwen3ModelDownloaded(services_.modelSources()));
    // Hidden entries are listed too, so a partial download or temporary folder left behind would
    // also fail the test.
    EXPECT_EQ(QDir(services_.modelSources().modelsDirectory())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_EQ(loads_.load(), 0);
    // The flag may clear slightly after the result is delivered, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service.isDownloading(); }, 2000));
}

TEST_F(Qwen3ASRServiceTest, deletingRemovesTheModelAndTheRecognizersCaches) {
    installModelFiles();
    installRecognizer("x");
    // Lies outside the models folder, so removing the model alone would not take it along.
    const QString cache = dir_.filePath("cache/qwen3");
    ASSERT_TRUE(QDir().mkpath(cache));
    Qwen3Recognizer::setCacheFolders({cache});
    Qwen3ASRService service{services_.modelSources()};
    ASSERT_TRUE(awaitResult(service.loadModel()));

    service.deleteModel();
    // Checked straight after the call, with no waiting: the deletion must be complete when
    // deleteModel returns.
    EXPECT_FALSE(service.isLoaded());
    EXPECT_FALSE(isQwen3ModelDownloaded(services_.modelSources()));
    EXPECT_FALSE(QFileInfo::exists(ModelFiles::qwen3Folder(services_.modelSources())));
    EXPECT_FALSE(QFileInfo::exists(cache));
    service.deleteModel(); // nothing left: still no error
    // TearDown resets only the loader, so the cache folders are cleared here for the tests that
    // follow.
    Qwen3Recognizer::setCacheFolders({});
}

} // namespace
