/*
 * Checks where a transcription request goes, to a cloud provider over HTTP or to the local Whisper
 * engine, and which text the user reads when it fails. The plain tests call the static mapping
 * functions alone. The fixture tests send whole requests through services set up over a fake HTTP
 * server, an in-memory secret store and a WAV file written before each test. A request reports
 * through a callback, which the fixture turns into a return value by running the event loop until
 * it fires. Language settings, dictionary words and the selected model have to be in place before
 * the request starts.
 */
#include "session/TranscriptionRoad.h"
#include "cloud/CloudTranscriptionService.h"
#include "models/LocalModelChoice.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"
#include "platform/SystemClock.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "support/TestServices.h"
#include "tools/DictionaryManager.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WhisperService.h"

#include "support/FakeHttpServer.h"
#include "support/InMemorySecretStore.h"
#include "support/TestModels.h"
#include "support/TestSpeech.h"
#include "support/WavBuilder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An empty providerId leaves cloudConnection unset, which is a different case from an unknown
// provider: cloudModel("", ...) has no connection at all, while cloudModel("nonsense", "x") has
// one that names nobody.
UnifiedModel cloudModel(const QString& providerId, const QString& modelId) {
    UnifiedModel model;
    model.modelId = modelId;
    model.type = UnifiedModelType::cloud;
    if (!providerId.isEmpty())
        model.cloudConnection = UnifiedCloudConnection{.providerId = providerId, .endpoint = std::nullopt};
    return model;
}

class Road : public ::testing::Test {
protected:
    // The order of the members matters, as they are built from top to bottom and destroyed in
    // reverse: services_ comes first because cloud, choice and whisper draw on it, and road comes
    // after the four objects it is given.
    TestServices services_{AppServices::Layer::engines};

    // Only the "custom" provider gets a key, and its base URL points at the fake server, so
    // requests for it stay on this machine. The tone lasts 1.5 seconds, which is the duration the
    // cloud test expects back.
    void SetUp() override {
        audioPath = QDir::home().filePath("recording.wav");
        ASSERT_TRUE(WavBuilder().tone(1.5, 440).writeTo(audioPath));
        UserDefaults::shared().setValue(ProviderType::customBaseURLKey, server.url("/v1").toString());
        ASSERT_TRUE(keychain.setAPIKey("custom", "k-custom").has_value());
    }

    // Turns a callback into a return value: start receives the callback to pass on, and the event
    // loop runs until it has been called. After 60 seconds the expectation fails and an
    // unknownError is returned, so the caller has a result to look at instead of an empty
    // optional.
    EngineResult wait(const std::function<void(TranscriptionRoad::Done)>& start) {
        std::optional<EngineResult> result;
        // A callback made before start returns works as well, because qWaitFor tests its condition
        // before it begins to wait.
        start([&](EngineResult r) { result = std::move(r); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
        return result.value_or(
            std::unexpected(TranscriptionFailure::of(TranscriptionFailure::Kind::unknownError)));
    }

    InMemorySecretStore store;
    KeychainManager keychain{store, UserDefaults::shared()};
    CloudTranscriptionService cloud{keychain, services_.http()};
    FakeHttpServer server;
    SystemClock clock;
    LocalModelChoice choice{UserDefaults::shared(), services_.modelSources()};
    WhisperService whisper{
        WhisperService::Environment{clock, choice, services_.parakeet(), services_.qwen3()}};
    DictionaryManager dictionary{UserDefaults::shared()};
    // A reference to the services' own catalogue, not a second one, so language settings a test
    // saves here are the ones road looks up.
    ModelCatalogueStore& database = services_.modelCatalogue();
    TranscriptionRoad road{{whisper, cloud, database, dictionary}};
    QString audioPath;

    // The tiny test model under the file name of the catalogue's first whisper.cpp model, selected.
    QString installTinyModel() {
        // A model without an architecture counts as whisper. The first match ends the search,
        // whether its installation works or not.
        for (const WhisperModel& model : choice.availableModels()) {
            if (model.architecture.value_or(UnifiedModelArchitecture::whisper) !=
                UnifiedModelArchitecture::whisper)
                continue;
            // The copy takes the catalogue's file name, so the selected model is found where it is
            // expected although the content is the tiny model. The directory is made first because
            // QFile::copy does not create it.
            const QString path = QDir(services_.modelSources().modelsDirectory()).filePath(model.fileName);
            QDir().mkpath(services_.modelSources().modelsDirectory());
            // QFile::copy also refuses to overwrite, so a file already at this path gives the
            // empty string too. Callers must check for empty before they go on.
            if (!QFile::copy(TestModels::whisperModelPath(), path))
                return {};
            whisper.selectModel(model);
            // The selection preloads the model on a worker; it must be over before the service goes.
            const bool loaded = QTest::qWaitFor(
                [&] { return whisper.currentModelPath().has_value() && !whisper.isPreloading(); }, 30000);
            // A preload that is not over within 30 seconds is reported like a failed installation,
            // with an empty path.
            return loaded ? path : QString();
        }
        return {};
    }
};

} // namespace

// The model id is looked at before the connection: "scribe_v1" goes to ElevenLabs even when the
// connection says openai. Otherwise the connection decides, and Groq takes the models whose
// connection is absent or names an unknown provider.
TEST(RoadProvider, FollowsTheConnectionWithScribeAlwaysOnElevenLabs) {
    EXPECT_EQ(TranscriptionRoad::providerFor(cloudModel("openai", "whisper-1")),
              ProviderType(ProviderType::openAI));
    EXPECT_EQ(TranscriptionRoad::providerFor(cloudModel("", "whisper-large-v3")),
              ProviderType(ProviderType::groq));
    EXPECT_EQ(TranscriptionRoad::providerFor(cloudModel("nonsense", "x")), ProviderType(ProviderType::groq));
    EXPECT_EQ(TranscriptionRoad::providerFor(cloudModel("openai", "scribe_v1")),
              ProviderType(ProviderType::elevenLabs));
    EXPECT_EQ(TranscriptionRoad::providerFor(cloudModel("elevenlabs", "x")),
              ProviderType(ProviderType::elevenLabs));
}

// The two known no-speech texts are replaced by advice to the user, and the comparison is exact
// about case: "no meaningful speech" in lower case passes through unchanged. An error from outside
// the engines keeps its text behind the prefix "Network error: ".
TEST(RoadLocalFailure, KeepsTheEnginesMessageOrNamesTheMissingSpeech) {
    using Code = WhisperServiceError::Code;
    const auto message = [](const EngineError& e) { return TranscriptionRoad::failureOf(e).userMessage(); };
    EXPECT_EQ(message(WhisperServiceError::transcriptionFailed("No meaningful speech detected")),
              "No speech detected in recording. Please try again with audible speech.");
    EXPECT_EQ(message(WhisperServiceError::transcriptionFailed("No audible speech in the recording")),
              "No speech detected in recording. Please try again with audible speech.");
    EXPECT_EQ(message(WhisperServiceError::transcriptionFailed("no meaningful speech")),
              "no meaningful speech");
    EXPECT_EQ(message(WhisperServiceError(Code::contextCreationFailed)), "Failed to create Whisper context.");
    EXPECT_EQ(message(DomainError{"NSCocoaErrorDomain", 4, "The file is gone."}),
              "Network error: The file is gone.");
}

// Follows three inputs into one request: the language saved for the model, the dictionary word
// from the defaults, and the recording itself.
TEST_F(Road, CloudSendsTheModelsLanguageThePromptAndReadsTheDuration) {
    UserDefaults::shared().setValue("localDictionaryWords", QByteArray(R"([{"id":"1","word":"Corvellan"}])"));
    // The id must equal the one given to cloudModel below, since the language is stored per model.
    // The empty third argument of transcribeInCloud means that no secondary language overrides it.
    ASSERT_TRUE(database.saveModelLanguageSettings("my-model", "fr", false).has_value());
    server.enqueue(FakeHttpReply::json(200, R"({"text":"bonjour"})"));
    const EngineResult result = wait(
        [&](auto done) { road.transcribeInCloud(audioPath, cloudModel("custom", "my-model"), {}, done); });
    ASSERT_TRUE(result.has_value()) << result.error().userMessage().toStdString();
    EXPECT_EQ(result->text, "bonjour");
    ASSERT_TRUE(result->duration.has_value());
    // The reply holds only a text, so the 1.5 seconds have to come from the audio file.
    EXPECT_NEAR(*result->duration, 1.5, 0.01);
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray body = server.requests()[0].body;
    // In a multipart body an empty line separates a part's headers from its value, so this matches
    // the whole value "fr" and not just a field that happens to contain it.
    EXPECT_TRUE(body.contains("name=\"language\"\r\n\r\nfr\r\n"));
    EXPECT_TRUE(body.contains("Corvellan"));
}

// "auto" is not sent as a value: the language field is left out altogether. With "es" as the
// secondary language the field appears, although the setting stored for the same model is still
// "auto".
TEST_F(Road, TheSecondaryLanguageReplacesTheModelsAndAutoLetsTheProviderDetect) {
    ASSERT_TRUE(database.saveModelLanguageSettings("auto-model", "auto", false).has_value());
    // Both requests below get this reply, so the two bodies differ only through the language
    // argument.
    server.setDefaultReply(FakeHttpReply::json(200, R"({"text":"ok"})"));
    ASSERT_TRUE(wait([&](auto done) {
                    road.transcribeInCloud(audioPath, cloudModel("custom", "auto-model"), {}, done);
                }).has_value());
    EXPECT_FALSE(server.requests().last().body.contains("name=\"language\""));
    ASSERT_TRUE(wait([&](auto done) {
                    road.transcribeInCloud(audioPath, cloudModel("custom", "auto-model"),
                                           QStringLiteral("es"), done);
                }).has_value());
    EXPECT_TRUE(server.requests().last().body.contains("name=\"language\"\r\n\r\nes\r\n"));
}

// The user sees a fixed sentence for status 429, and the server's own "slow down" is not shown.
TEST_F(Road, CloudFailuresBecomeTheUsersMessages) {
    server.enqueue(FakeHttpReply::json(429, R"({"error":{"message":"slow down"}})"));
    EngineResult result =
        wait([&](auto done) { road.transcribeInCloud(audioPath, cloudModel("custom", "m"), {}, done); });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().userMessage(), "Too many requests. Please wait a moment before trying again.");

    // SetUp stores a key for "custom" only, so a Groq request ends with the missing key. No reply
    // is queued for it.
    result = wait([&](auto done) { road.transcribeInCloud(audioPath, cloudModel("groq", "m"), {}, done); });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().userMessage(),
              "Transcription failed: API Error (401): Missing API Key for Groq. Please add it in Settings.");
}

// Nothing is installed or selected here, so the request has to end with this message before any
// engine could run.
TEST_F(Road, LocalWithoutASelectedModelNamesTheFix) {
    const EngineResult result = wait([&](auto done) { road.transcribeLocally(audioPath, {}, {}, done); });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().userMessage(),
              "No transcription model selected. Please go to Settings > AI Models and select a model.");
}

// What the tiny model hears in synthetic speech is not fixed, so a text and the no-speech message
// both pass, but another error does not. On success a missing duration counts as 0 and fails the
// check.
TEST_F(Road, LocalRunsTheTinyModelToTextOrToTheNoSpeechMessage) {
    const QString installed = installTinyModel();
    ASSERT_FALSE(installed.isEmpty());
    const QString speech = TestSpeech::makeSpeechWav("hello world", QDir::home().filePath("speech.wav"));
    ASSERT_FALSE(speech.isEmpty());

    const EngineResult result = wait([&](auto done) { road.transcribeLocally(speech, {}, {}, done); });
    if (result)
        EXPECT_GT(result->duration.value_or(0), 0.5);
    else
        EXPECT_EQ(result.error().userMessage(),
                  "No speech detected in recording. Please try again with audible speech.");
}

TEST_F(Road, LocalWithTheSelectedModelsFileGoneNamesIt) {
    const QString installed = installTinyModel();
    ASSERT_FALSE(installed.isEmpty());
    // The file goes only after the selection has settled, so the failure shows that a request
    // looks at the disk again and does not rely on the earlier load.
    ASSERT_TRUE(QFile::remove(installed));
    const EngineResult result = wait([&](auto done) { road.transcribeLocally(audioPath, {}, {}, done); });
    ASSERT_FALSE(result.has_value());
    // The name is read from the selection after the failure, so losing the file must not clear the
    // selected model.
    EXPECT_EQ(result.error().userMessage(),
              "The selected model '" + whisper.selectedModel()->name +
                  "' is not downloaded. Please download it in Settings > AI Models.");
}
