#pragma once
// A dictation through the real coordinator on the test desktop: a hotkey pressed with xdotool, speech
// played into the microphone, the text pasted into another process's window and kept in the history.
#include "app/AppServices.h"
#include "cloud/FutureWait.h"
#include "core/StoredValue.h"
#include "history/HistoryStore.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"
#include "session/AppCoordinator.h"
#include "session/LiveDictation.h"
#include "settings/SettingsManager.h"
#include "transcription/WhisperService.h"

#include "support/DesktopHelpers.h"
#include "support/FakeHttpServer.h"
#include "support/TestModels.h"
#include "support/TestSpeech.h"
#include "support/TextTarget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

inline constexpr auto hotkey = "super+period";
inline constexpr int recordingTailMs = 1250;

// What a chat request asks the language model: its user message.
inline QString chatUserText(const FakeHttpRequest& request) {
    return QJsonDocument::fromJson(request.body)
        .object()
        .value("messages")
        .toArray()
        .at(1)
        .toObject()
        .value("content")
        .toString();
}

class Dictation : public ::testing::Test {
protected:
    // All of them from SetUp on, unless a test must prepare the data folder first: it gets the desktop's
    // services only and starts the rest itself.
    std::unique_ptr<AppServices> services_;
    bool startServicesInSetUp_ = true;
    void startServices() {
        services_.reset();
        services_ = std::make_unique<AppServices>(AppServices::Layer::all);
    }

    void SetUp() override {
        services_ = std::make_unique<AppServices>(startServicesInSetUp_ ? AppServices::Layer::all
                                                                        : AppServices::Layer::platform);
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(target.focus());
        services_->pasteboard().setText("old clipboard");
        speech =
            TestSpeech::makeSpeechWav("hello from the test desktop", QDir::home().filePath("speech.wav"));
        ASSERT_FALSE(speech.isEmpty());
    }

    // The X server keeps keys that a finished process pressed and never let go: a test that ends between
    // the paste's Ctrl down and up would leave Ctrl held and turn the next test's hotkey into another one.
    void TearDown() override {
        keyRelease.waitForFinished(5000);
        runProgram("xdotool", {"keyup", "ctrl", "shift", "super", "period", "v"});
    }

    // The delivery is over once the clipboard from before the dictation is back, after the paste keys.
    bool waitForDeliveryEnd() const {
        const Pasteboard& pasteboard = services_->pasteboard();
        return QTest::qWaitFor([&] { return pasteboard.text() == QStringLiteral("old clipboard"); }, 5000);
    }

    // A custom provider on the fake server, its key in the session keyring, its model selected.
    void useCloudProvider() {
        server.setDefaultReply(FakeHttpReply::json(200, R"({"text":"Hello from the cloud"})"));
        UserDefaults::shared().setValue("customProvider.baseURL", server.url("/v1").toString());
        ASSERT_TRUE(waitFor(services_->keychain().run([](KeychainManager& vault) {
            return vault.setAPIKey("custom", "k-e2e").has_value();
        }),
                            30000));
        UserDefaults::shared().setValue(ProviderVerification::verifiedKey("custom"), true);
        UnifiedModel model;
        model.modelId = "e2e-model";
        model.name = "E2E";
        model.type = UnifiedModelType::cloud;
        model.cloudConnection = UnifiedCloudConnection{.providerId = "custom", .endpoint = std::nullopt};
        select(model);
    }

    // The generated tiny whisper model under the file name of a catalogue entry, selected.
    void useTinyLocalModel() {
        const QString folder = services_->modelSources().modelsDirectory();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(TestModels::whisperModelPath(), QDir(folder).filePath("ggml-small.bin")));
        const auto local = UnifiedModelRegistry::localModels(services_->modelSources());
        const auto entry = std::ranges::find(local, QStringLiteral("ggml-small"), &UnifiedModel::modelId);
        ASSERT_NE(entry, local.end());
        select(*entry);
    }

    void select(const UnifiedModel& model) {
        UnifiedModelManager& models = services_->modelManager();
        waitFor(models.startup(), 30000);
        waitFor(models.selectModel(model), 30000);
        ASSERT_EQ(models.selectedModel(), model);
    }

    void makeCoordinator() {
        UserDefaults::shared().setValue("recording.soundEnabled", false);
        coordinator = LiveDictation::makeCoordinator(services_->dictationServices());
        QTest::qWait(500); // the hotkeys are grabbed on the next turns of the event loop
    }

    static bool key(const char* action) { return runProgram("xdotool", {action, hotkey}).succeeded(); }

    ::testing::AssertionResult waitForState(AppState::Kind kind, int timeoutMs = 5000) {
        if (QTest::qWaitFor([&] { return coordinator->appState().is(kind); }, timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the state is " << coordinator->appState().debugName().toStdString();
    }

    // Holds the hotkey while the speech plays into the microphone, then lets it go; the release goes out
    // while the caller waits.
    void dictate() {
        EXPECT_TRUE(key("keydown"));
        EXPECT_TRUE(waitForState(AppState::Kind::recording));
        const ProgramResult played =
            runProgram("paplay", {"--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK"), speech}, 30s);
        EXPECT_TRUE(played.succeeded()) << played.errorOutput.toStdString();
        keyRelease.start("xdotool", {"keyup", hotkey});
    }

    // The data folder, the preferences and the keyring left to the program itself: the services of the
    // test process go, after writing what they hold.
    void leaveToTheProgram() {
        coordinator.reset();
        UserDefaults::shared().sync();
        services_.reset();
    }

    // The program's hotkey held down into the target (else into the focused window) while the speech
    // plays; the program's state cannot be seen from here, so the recording gets a moment to start first.
    void speakWithTheKeyHeld(bool intoTheTarget = true) {
        if (intoTheTarget) {
            ASSERT_TRUE(target.focus());
        }
        ASSERT_TRUE(key("keydown"));
        QTest::qWait(500);
        const ProgramResult played =
            runProgram("paplay", {"--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK"), speech}, 30s);
        EXPECT_TRUE(played.succeeded()) << played.errorOutput.toStdString();
    }

    // A dictation with the program's hotkey; the release goes out while the caller waits.
    void dictateIntoTheProgram(bool intoTheTarget = true) {
        ASSERT_NO_FATAL_FAILURE(speakWithTheKeyHeld(intoTheTarget));
        keyRelease.start("xdotool", {"keyup", hotkey});
    }

    // Runs the event loop itself rather than polling with sleeps in between, so the program's timers,
    // replies and clipboard requests are served on time, as in the running program.
    static bool runUntil(const std::function<bool()>& done, int timeoutMs) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        poll.start(1);
        loop.exec();
        return done();
    }

    // What the first rewrite request to the fake server asked of the language model.
    QString chatUserMessage() const {
        for (const FakeHttpRequest& request : server.requests()) {
            if (request.path().endsWith("/chat/completions"))
                return chatUserText(request);
        }
        return {};
    }

    TextTarget target;
    QString speech;
    QProcess keyRelease;
    FakeHttpServer server;
    std::unique_ptr<AppCoordinator> coordinator;

    // The history rows as stored, newest first.
    QList<LocalTranscription> history() const {
        return services_->history().getAllTranscriptions().value_or(QList<LocalTranscription>{});
    }
};
