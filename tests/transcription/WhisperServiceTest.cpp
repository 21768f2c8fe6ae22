// The engine front on generated tiny models: selection, preloading, transcription through the real
// whisper.cpp and transducer engines, failures, and the idle unload on a fake clock.
#include "models/CatalogueEntries.h"
#include "support/FakeClock.h"
#include "support/FakeHttpServer.h"
#include "support/TestModels.h"
#include "support/TestServices.h"
#include "support/TestSpeech.h"

#include "core/StoredValue.h"
#include "models/LocalModelChoice.h"
#include "models/ModelDownloader.h"
#include "models/ModelFiles.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"
#include "platform/UserDefaults.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WhisperService.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

#include <dirent.h>
#include <dlfcn.h>

namespace {

// Environment writes made while this process runs more than one thread: another thread may be reading the
// environment then (a time-zone lookup does), and the C library does not guard it. ggml's CPU back-end,
// when built with OpenMP, sets one on its first start, on the thread that loads the first model.
std::atomic<bool> watchEnvironment{false};
std::atomic<int> racyEnvironmentWrites{0};

// Linux lists one entry per thread in this directory; the dot check leaves out "." and "..". If
// the directory cannot be opened the result is 0, which setenv below treats like a single thread.
int threadsRunning() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

} // namespace

// Every setenv of this test program, the libraries linked into it included, comes here first.
extern "C" int setenv(const char* name, const char* value, int overwrite) {
    using Setenv = int (*)(const char*, const char*, int);
    // RTLD_NEXT looks up the definition that follows this program's own, which is the C library's;
    // calling setenv by name here would recurse without end. The static keeps the address after
    // the first lookup.
    static const auto real = reinterpret_cast<Setenv>(::dlsym(RTLD_NEXT, "setenv"));
    // The flag is tested first, so the directory is walked just while a test is watching.
    if (watchEnvironment && threadsRunning() > 1)
        ++racyEnvironmentWrites;
    return real(name, value, overwrite);
}

namespace {

constexpr const char* tinyId = "00000000-0000-0000-0000-000000000001";     // ggml-tiny.bin
constexpr const char* baseId = "00000000-0000-0000-0000-000000000002";     // ggml-base.bin
constexpr const char* parakeetId = "00000000-0000-0000-0000-000000000020"; // folder of the transducer model

// Counts whisper.cpp model loads through the engine's debug log.
std::atomic<int> modelLoads{0};
QtMessageHandler previousHandler = nullptr;

// Recognizes a load by the wording of the engine's message, so rewording that message makes the
// load counts in the tests below fail. Messages can arrive from worker threads, hence the atomic
// counter. Debug messages end here, and the rest go on to the handler that was installed before.
void countLoads(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("Successfully loaded Whisper model from")))
        ++modelLoads;
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

// Gives each test an empty model folder, a speech recording and a fake clock, and builds the
// service on request. The order of the members matters: service_ is destroyed first, then choice_
// and clock_, which it was given, and services_ last, because its engines were handed to the
// service as well.
class WhisperServiceTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    static void SetUpTestSuite() {
        // Without this rule the load message, logged at debug level, might never reach countLoads.
        QLoggingCategory::setFilterRules(QStringLiteral("corvellan.transcription.debug=true"));
        previousHandler = qInstallMessageHandler(countLoads);
    }
    static void TearDownTestSuite() { qInstallMessageHandler(previousHandler); }

    void SetUp() override {
        TestModels::limitProcessors(4);
        ASSERT_TRUE(dir_.isValid());
        models_ = dir_.filePath(QStringLiteral("models"));
        ASSERT_TRUE(QDir().mkpath(models_));
        // Points the model lookup at the test's own folder, so that a test finds the models it
        // installed itself.
        services_.modelSources().setModelsDirectory(models_);
        services_.modelSources().setBundleFolders({});
        speech_ = TestSpeech::makeSpeechWav(QStringLiteral("Please send the report before lunch."),
                                            dir_.filePath(QStringLiteral("speech.wav")));
        ASSERT_FALSE(speech_.isEmpty());
        // The counter is global to the program, so loads of earlier tests must not carry over.
        modelLoads = 0;
    }

    // Whatever the file name, the same generated model is copied, so "tiny" and "base" differ in
    // name alone. QFile::copy does not overwrite, so a name can be installed once per test. A
    // failed assertion leaves this helper but not the calling test.
    void installWhisper(const QString& fileName) {
        ASSERT_TRUE(QFile::copy(TestModels::whisperModelPath(), QDir(models_).filePath(fileName)));
    }

    // The choice is passed by reference and has to outlive the service built from this.
    WhisperService::Environment environment(LocalModelChoice& choice) {
        return {clock_, choice, services_.parakeet(), services_.qwen3()};
    }

    // Makes the service with a choice restored from the settings, and selects the model.
    WhisperService& serviceWith(const char* selectedId) {
        // Meant to be called once per test: choice_ is replaced before service_, so an earlier
        // service would be left holding a destroyed choice.
        choice_ = std::make_unique<LocalModelChoice>(UserDefaults::shared(), services_.modelSources());
        service_ = std::make_unique<WhisperService>(environment(*choice_));
        // Null selects nothing and leaves the service with whatever the settings restore.
        if (selectedId)
            service_->selectModel(catalogueEntry(services_.modelSources(), selectedId));
        return *service_;
    }

    // Needs serviceWith to have run. The outcome is returned without being checked, so that the
    // failure tests can use it too.
    WhisperService::TranscriptionOutcome transcribe(const QString& language = QStringLiteral("auto")) {
        auto outcome = awaitResult(service_->transcribe(speech_, language, false));
        // What the worker handed to this thread arrives through its event queue.
        QCoreApplication::processEvents();
        return outcome;
    }

    QTemporaryDir dir_;
    QString models_;
    QString speech_;
    FakeClock clock_;
    std::unique_ptr<LocalModelChoice> choice_;
    std::unique_ptr<WhisperService> service_;
};

TEST_F(WhisperServiceTest, transcribesSpeechWithTheSelectedWhisperModel) {
    installWhisper(QStringLiteral("ggml-tiny.bin"));
    WhisperService& service = serviceWith(tinyId);
    // A dictation that starts while the selection's preload runs waits for it: the model loads once.
    const auto outcome = transcribe();

    ASSERT_TRUE(outcome) << qPrintable(outcome.error().description());
    EXPECT_EQ(modelLoads.load(), 1);
    // These are not the words of the recording: the generated model's own output is pinned, not
    // the accuracy of recognition.
    EXPECT_TRUE(outcome->text.startsWith(QStringLiteral("The quick"))) << qPrintable(outcome->text);
    EXPECT_EQ(outcome->language, std::nullopt); // detected
    EXPECT_EQ(outcome->modelUsed, "Tiny");
    EXPECT_EQ(outcome->confidence, 0.9f);
    // The samples are at 16 kHz, so 16000 of them make one second; the tolerance of 0.01 s equals
    // 160 samples.
    EXPECT_NEAR(outcome->duration, double(TestSpeech::readSamples(speech_).size()) / 16000.0, 0.01);
    ASSERT_FALSE(outcome->segments.isEmpty());
    // Carries the end of the previous segment along, so the loop proves that segments are in order
    // and do not overlap. Starting at 0.0 also rules out a negative first start.
    double end = 0.0;
    for (const TranscriptionSegment& segment : outcome->segments) {
        EXPECT_FALSE(segment.text.isEmpty());
        EXPECT_EQ(segment.text, segment.text.trimmed());
        EXPECT_GE(segment.startTime, end);
        EXPECT_GT(segment.endTime, segment.startTime);
        EXPECT_LT(segment.startTime, outcome->duration);
        end = segment.endTime;
    }
    EXPECT_GE(outcome->processingTime, 0.0);

    // Polled while events run, so the test does not depend on the flag being cleared at the very
    // moment the outcome arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service.isTranscribing(); }, 5000));
    EXPECT_EQ(service.transcriptionProgress(), 1.0);
    EXPECT_EQ(service.lastError(), std::nullopt);
    EXPECT_EQ(UserDefaults::shared().stringValue("selectedWhisperModel"), tinyId);

    // A second dictation runs on the loaded model; a fixed language is reported back.
    const auto english = transcribe(QStringLiteral("en"));
    ASSERT_TRUE(english);
    EXPECT_EQ(english->language, QStringLiteral("en"));
    // Still the one load from before: the second dictation found the model in memory.
    EXPECT_EQ(modelLoads.load(), 1);
}

TEST_F(WhisperServiceTest, unloadsAnIdleModelAfterFiveMinutesAndReloadsOnDemand) {
    installWhisper(QStringLiteral("ggml-tiny.bin"));
    WhisperService& service = serviceWith(tinyId);
    ASSERT_TRUE(transcribe());
    // The timer has to be running before the clock moves, or the advance would not count towards
    // its five minutes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.isIdleTimerActive(); }, 5000));
    ASSERT_TRUE(service.hasWhisperBridge());

    // 299 seconds are not enough; the one second that follows completes the 300 and unloads the
    // model.
    clock_.advance(299'000);
    EXPECT_TRUE(service.hasWhisperBridge());
    clock_.advance(1'000);
    EXPECT_FALSE(service.hasWhisperBridge());
    EXPECT_EQ(service.currentModelPath(), std::nullopt);

    // Firing again with nothing loaded does nothing.
    service.unloadModel();
    EXPECT_FALSE(service.hasWhisperBridge());

    const auto again = transcribe();
    ASSERT_TRUE(again) << qPrintable(again.error().description());
    // One load for the first dictation and one for this, which found the model unloaded.
    EXPECT_EQ(modelLoads.load(), 2);
    EXPECT_TRUE(service.hasWhisperBridge());
}

TEST_F(WhisperServiceTest, cutsTheRecognitionPromptToAThousandCharacters) {
    // Declared before the service, which uses it, and so destroyed after it.
    LocalModelChoice choice(UserDefaults::shared(), services_.modelSources());
    WhisperService service(environment(choice));
    EXPECT_EQ(service.fetchRecognitionPrompt(), std::nullopt);
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // one character of two code points
    QString prompt;
    for (int i = 0; i < 1200; ++i)
        prompt += thumb;
    // The lambda keeps its own copy of the prompt, so the provider does not depend on this local
    // variable.
    service.setRecognitionPromptProvider([prompt]() -> std::optional<QString> { return prompt; });
    // The limit counts characters as a reader sees them. Each thumb takes four UTF-16 units, two
    // surrogate pairs, so 1000 of them are 4000 of the 4800 units. Cutting at 1000 units would
    // leave 250 thumbs.
    EXPECT_EQ(service.fetchRecognitionPrompt(), prompt.left(1000 * thumb.size()));
    service.setRecognitionPromptProvider(
        []() -> std::optional<QString> { return QStringLiteral("Tolva, Corvellan"); });
    EXPECT_EQ(service.fetchRecognitionPrompt(), QStringLiteral("Tolva, Corvellan"));
}

TEST_F(WhisperServiceTest, aRunningDownloadPostponesTheIdleUnload) {
    installWhisper(QStringLiteral("ggml-tiny.bin"));
    WhisperService& service = serviceWith(tinyId);
    ASSERT_TRUE(transcribe());
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.isIdleTimerActive(); }, 5000));

    FakeHttpServer server;
    FakeHttpReply slow = FakeHttpReply::text(200, "weights");
    // A minute of real time, far longer than the test needs, keeps the download active while the
    // fake clock jumps ahead.
    slow.delayMs = 60'000;
    server.setDefaultReply(slow);
    ModelDownloader downloader(services_.modelSources(), service);
    WhisperModel base = catalogueEntry(services_.modelSources(), baseId);
    // Changes a copy of the catalogue entry, so the request goes to the local server.
    base.downloadURL = server.url(QStringLiteral("/models/ggml-base.bin")).toString();
    downloader.downloadModel(base);
    // Makes sure the download is running; otherwise the unload below would not be postponed and
    // the test would check the wrong thing.
    ASSERT_FALSE(downloader.activeDownloads().isEmpty());

    // The full idle time passes, but the timer finds a download running and starts over instead of
    // unloading.
    clock_.advance(300'000);
    QTest::qWait(20); // the restart is queued on this thread
    EXPECT_TRUE(service.hasWhisperBridge());
    EXPECT_TRUE(service.isIdleTimerActive());

    downloader.cancelDownload(StoredValue::uuidText(base.id));
    // The restarted timer runs its whole 300 seconds again, and with the download cancelled it now
    // unloads.
    clock_.advance(300'000);
    EXPECT_FALSE(service.hasWhisperBridge());
}

TEST_F(WhisperServiceTest, changingTheSelectionLoadsTheNewModelForTheNextDictation) {
    installWhisper(QStringLiteral("ggml-tiny.bin"));
    installWhisper(QStringLiteral("ggml-base.bin"));
    WhisperService& service = serviceWith(tinyId);
    ASSERT_TRUE(transcribe());

    service.selectModel(
        catalogueEntry(services_.modelSources(), tinyId)); // the same model again: nothing happens
    EXPECT_TRUE(service.hasWhisperBridge());

    service.selectModel(catalogueEntry(services_.modelSources(), baseId));
    const auto outcome = transcribe();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->modelUsed, "Base");
    EXPECT_EQ(service.currentModelPath(), QDir(models_).filePath("ggml-base.bin"));
    // One load each for the two models; selecting the tiny one a second time added none.
    EXPECT_EQ(modelLoads.load(), 2);
}

TEST_F(WhisperServiceTest, finishingPendingWorkWaitsForALoadUnderWay) {
    installWhisper(QStringLiteral("ggml-tiny.bin"));
    WhisperService& service = serviceWith(tinyId);
    service.preloadModel();
    // Returns after the load has ended, so the checks below need no polling.
    service.finishPendingWork();
    EXPECT_FALSE(service.isPreloading());
    EXPECT_EQ(service.currentModelPath(), QDir(models_).filePath("ggml-tiny.bin"));
}

TEST_F(WhisperServiceTest, restoresTheStoredSelectionOnlyWhenItIsListed) {
    installWhisper(QStringLiteral("ggml-tiny.bin"));
    // Written before the service is made, because the choice reads the setting when it restores
    // the selection.
    UserDefaults::shared().setValue("selectedWhisperModel", tinyId);
    WhisperService& service = serviceWith(nullptr);
    // The restored selection arrives through the event loop, not in the constructor, so it is
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.selectedModel().has_value(); }, 5000));
    EXPECT_EQ(StoredValue::uuidText(service.selectedModel()->id), tinyId);
    // The restored model is preloaded ahead of the first dictation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.currentModelPath().has_value(); }, 30000));

    // A fresh random id in upper case, which no catalogue entry carries.
    const QString unknown = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    UserDefaults::shared().setValue("selectedWhisperModel", unknown);
    // A choice of its own, as the first one already holds the restored model.
    LocalModelChoice otherChoice(UserDefaults::shared(), services_.modelSources());
    WhisperService other(environment(otherChoice));
    // Nothing signals that a selection was refused, so the test gives one a fixed time to appear.
    QTest::qWait(100);
    EXPECT_EQ(other.selectedModel(), std::nullopt);
    // An id that is not listed is ignored but stays in the settings.
    EXPECT_EQ(UserDefaults::shared().stringValue("selectedWhisperModel"), unknown);
}

struct FailureCase {
    const char* name;
    const char* selected;  // none: nothing selected
    const char* modelFile; // installed under the selected model's file name; none: nothing installed
    QByteArray audio;      // none: the speech fixture
    QString expected;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds parameters to the existing fixture, so these cases share its set-up and
// helpers.
class WhisperServiceFailureTest : public WhisperServiceTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WhisperServiceFailureTest, reportsTheFailure) {
    const FailureCase& c = GetParam();
    if (c.modelFile) {
        // "generated" installs the working model. Any other text leaves an empty file under its
        // name, since opening for writing creates the file and the temporary closes it at once.
        if (QByteArray(c.modelFile) == "generated")
            installWhisper(QStringLiteral("ggml-tiny.bin"));
        else
            ASSERT_TRUE(QFile(QDir(models_).filePath("ggml-tiny.bin")).open(QIODevice::WriteOnly));
    }
    WhisperService& service = serviceWith(c.selected);
    // A default-constructed QByteArray is null, which keeps the speech recording.
    if (!c.audio.isNull()) {
        // The file is closed at the end of this block, so its bytes are on disk before the
        // dictation reads them.
        QFile file(speech_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.audio);
    }
    const auto outcome = transcribe();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().description(), c.expected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service.isTranscribing(); }, 5000));
    // The failure must reach both the caller and the service's own state.
    EXPECT_EQ(service.lastError(), outcome.error());
}

// The first two rows end in the same message by different ways: one never had a selection, the
// other loses it. The last row installs a working model, so the audio is what fails.
INSTANTIATE_TEST_SUITE_P(
    Table, WhisperServiceFailureTest,
    ::testing::Values(
        FailureCase{"nothingSelected", nullptr, nullptr, {}, "The specified model could not be found."},
        // The preload finds no file and drops the selection.
        FailureCase{"fileMissing", tinyId, nullptr, {}, "The specified model could not be found."},
        FailureCase{"damagedModel", tinyId, "empty", {}, "Failed to create Whisper context."},
        FailureCase{"notAWavFile", tinyId, "generated",
                    QByteArray("ID3 not a wav file at all, only some bytes"),
                    "The audio format is not supported."}));

TEST_F(WhisperServiceTest, transcribesWithTheTransducerModelInItsFolder) {
    const QString folder = QDir(models_).filePath(QStringLiteral("parakeet-tdt-0.6b-v3-coreml"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        QFile::copy(TestModels::parakeetModelPath(), QDir(folder).filePath("parakeet-tdt-0.6b-v3.bin")));
    // Differs from the "auto" that transcribe passes, so the "de" in the outcome shows where the
    // language came from.
    UserDefaults::shared().setValue("localTranscription.language", "de");
    WhisperService& service = serviceWith(parakeetId);
    EXPECT_TRUE(ModelFiles::isInstalled(parakeetId, services_.modelSources()));

    const auto outcome = transcribe();
    ASSERT_TRUE(outcome) << qPrintable(outcome.error().description());
    EXPECT_EQ(outcome->modelUsed, "Parakeet TDT 0.6b (Nvidia)");
    EXPECT_EQ(outcome->language, QStringLiteral("de")); // the user's language, whatever was heard
    EXPECT_FALSE(outcome->segments.isEmpty());
    for (const TranscriptionSegment& token : outcome->segments) {
        EXPECT_GE(token.startTime, 0.0);
        // A token may start and end at the same moment, unlike the Whisper segments above, which
        // must have a length.
        EXPECT_LE(token.startTime, token.endTime);
        EXPECT_LT(token.startTime, outcome->duration);
    }
    EXPECT_GT(outcome->duration, 1.0);
    // This model runs on the other engine, so the Whisper one stays unloaded throughout.
    EXPECT_FALSE(service.hasWhisperBridge());
}

TEST_F(WhisperServiceTest, enginesWriteNoEnvironmentWhileOtherThreadsRun) {
    // This process loads its first models here, on the service's worker threads, as the program does.
    installWhisper(QStringLiteral("ggml-tiny.bin"));
    const QString folder = QDir(models_).filePath(QStringLiteral("parakeet-tdt-0.6b-v3-coreml"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        QFile::copy(TestModels::parakeetModelPath(), QDir(folder).filePath("parakeet-tdt-0.6b-v3.bin")));
    // The counter is cleared and the watch begins before the service exists, because selecting a
    // model already starts loading on a worker thread.
    racyEnvironmentWrites = 0;
    watchEnvironment = true;

    WhisperService& service = serviceWith(tinyId);
    const auto whisper = transcribe();
    // Both engines start within the watched span, so writes made by either one are counted.
    service.selectModel(catalogueEntry(services_.modelSources(), parakeetId));
    const auto transducer = transcribe();

    // Switched off before the assertions, since a failing ASSERT leaves the test and would keep
    // the watch on for the tests after it.
    watchEnvironment = false;
    ASSERT_TRUE(whisper) << qPrintable(whisper.error().description());
    ASSERT_TRUE(transducer) << qPrintable(transducer.error().description());
    EXPECT_EQ(racyEnvironmentWrites.load(), 0);
}

} // namespace
