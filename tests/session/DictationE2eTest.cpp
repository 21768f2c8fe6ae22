// One dictation through the real coordinator on the test desktop: a hotkey pressed with xdotool, speech
// played into the microphone, the text pasted into another process's window and kept in the history.
#include "cloud/FutureWait.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "session/AppCoordinator.h"
#include "session/LiveDictation.h"
#include "storage/KeychainManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/StoredValue.h"
#include "transcription/ModelSources.h"
#include "transcription/ProviderVerification.h"
#include "transcription/UnifiedModelManager.h"
#include "transcription/UnifiedModelRegistry.h"

#include "support/DesktopHelpers.h"
#include "support/FakeHttpServer.h"
#include "support/TestModels.h"
#include "support/TestSpeech.h"
#include "support/TextTarget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr auto hotkey = "super+period";
constexpr int recordingTailMs = 1250;

class Dictation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(target.focus());
        Pasteboard::shared().setText("old clipboard");
        speech =
            TestSpeech::makeSpeechWav("hello from the test desktop", QDir::home().filePath("speech.wav"));
        ASSERT_FALSE(speech.isEmpty());
    }

    void makeCoordinator() {
        UserDefaults::shared().setValue("recording.soundEnabled", false);
        coordinator = LiveDictation::makeCoordinator();
        QTest::qWait(500); // the hotkeys are grabbed on the next turns of the event loop
    }

    static bool key(const char* action) { return runProgram("xdotool", {action, hotkey}).succeeded(); }

    // Holds the hotkey while the speech plays into the microphone; answers the time of the release.
    qint64 dictate(QElapsedTimer& clock) {
        EXPECT_TRUE(key("keydown"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return coordinator->appState().is(AppState::Kind::recording); }, 5000));
        const ProgramResult played =
            runProgram("paplay", {"--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK"), speech}, 30s);
        EXPECT_TRUE(played.succeeded()) << played.errorOutput.toStdString();
        const qint64 released = clock.elapsed();
        EXPECT_TRUE(key("keyup"));
        return released;
    }

    TextTarget target;
    QString speech;
    std::unique_ptr<AppCoordinator> coordinator;
};

QList<LocalTranscription> history() {
    return LocalTranscriptionDatabase::shared().getAllTranscriptions().value_or(QList<LocalTranscription>{});
}

} // namespace

TEST_F(Dictation, CloudRoadPastesTheProvidersTextRestoresTheClipboardAndKeepsTheRecording) {
    FakeHttpServer server;
    server.setDefaultReply(FakeHttpReply::json(200, R"({"text":"Hello from the cloud"})"));
    UserDefaults::shared().setValue("customProvider.baseURL", server.url("/v1").toString());
    ASSERT_TRUE(waitFor(KeychainManager::shared().run([](KeychainManager& vault) {
        return vault.setAPIKey("custom", "k-e2e").has_value();
    }),
                        30000));
    UserDefaults::shared().setValue(ProviderVerification::verifiedKey("custom"), true);
    UnifiedModel model;
    model.modelId = "e2e-model";
    model.name = "E2E";
    model.type = UnifiedModelType::cloud;
    model.cloudConnection = UnifiedCloudConnection{.providerId = "custom", .endpoint = std::nullopt};
    waitFor(UnifiedModelManager::shared().startup(), 30000);
    waitFor(UnifiedModelManager::shared().selectModel(model), 30000);
    ASSERT_EQ(UnifiedModelManager::shared().selectedModel(), model);
    makeCoordinator();

    QElapsedTimer clock;
    clock.start();
    QList<QPair<QString, qint64>> states;
    QObject::connect(coordinator.get(), &AppCoordinator::appStateChanged,
                     [&](const AppState& s) { states << qMakePair(s.debugName(), clock.elapsed()); });
    qint64 requestAt = 0;
    QObject::connect(&server, &FakeHttpServer::requestReceived, [&] { requestAt = clock.elapsed(); });
    const qint64 released = dictate(clock);
    // The clipboard service separates the pasted text with a trailing space.
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.text().trimmed() == "Hello from the cloud"; }, 15000))
        << target.text().toStdString();
    const qint64 landed = clock.elapsed();
    // The program's own share: everything but the recorder's tail and the (instant) fake provider.
    for (const auto& [name, at] : states)
        std::cout << "[ MEASURE  ] " << at - released << " ms " << name.toStdString() << std::endl;
    std::cout << "[ MEASURE  ] request at " << requestAt - released << " ms" << std::endl;
    std::cout << "[ MEASURE  ] release to text " << landed - released << " ms, program overhead "
              << landed - released - recordingTailMs << " ms" << std::endl;

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return Pasteboard::shared().text() == QStringLiteral("old clipboard"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !history().isEmpty(); }, 5000));
    const LocalTranscription row = history().first();
    EXPECT_EQ(row.text, "Hello from the cloud");
    EXPECT_EQ(row.source, TranscriptionSource::remote);
    ASSERT_TRUE(row.audioFileURL.has_value());
    EXPECT_EQ(QFileInfo(row.audioFileURL->toLocalFile()).fileName(), "audio.wav");
    EXPECT_GT(QFileInfo(row.audioFileURL->toLocalFile()).size(), 16000);
}
