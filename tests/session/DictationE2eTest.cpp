// One dictation through the real coordinator on the test desktop: a hotkey pressed with xdotool, speech
// played into the microphone, the text pasted into another process's window and kept in the history.
#include "app/AppServices.h"
#include "cloud/FutureWait.h"
#include "core/StoredValue.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"
#include "session/AppCoordinator.h"
#include "session/DictationFixture.h"
#include "session/LiveDictation.h"
#include "settings/SettingsManager.h"
#include "transcription/WhisperService.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

TEST_F(Dictation, CloudRoadPastesTheProvidersTextRestoresTheClipboardAndKeepsTheRecording) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    makeCoordinator();

    QElapsedTimer clock;
    clock.start();
    QList<QPair<QString, qint64>> states;
    QObject::connect(coordinator.get(), &AppCoordinator::appStateChanged,
                     [&](const AppState& s) { states << qMakePair(s.debugName(), clock.elapsed()); });
    qint64 requestAt = 0;
    QObject::connect(&server, &FakeHttpServer::requestReceived, [&] { requestAt = clock.elapsed(); });
    // The moment the program gets the key release from the X server (xdotool's own start-up comes before).
    qint64 releaseSeen = 0;
    QObject::connect(coordinator.get(), &AppCoordinator::holdToRecordReleased, coordinator.get(),
                     [&] { releaseSeen = clock.elapsed(); });
    dictate();
    // The clipboard service separates the pasted text with a trailing space.
    ASSERT_TRUE(runUntil([&] { return target.text().trimmed() == "Hello from the cloud"; }, 15000))
        << target.text().toStdString();
    const qint64 landed = clock.elapsed();
    ASSERT_GT(releaseSeen, 0);
    // The program's own share: everything but the recorder's tail and the fake provider, which answers at
    // once.
    for (const auto& [name, at] : states)
        std::cout << "[ MEASURE  ] " << at - releaseSeen << " ms " << name.toStdString() << std::endl;
    std::cout << "[ MEASURE  ] request at " << requestAt - releaseSeen << " ms" << std::endl;
    std::cout << "[ MEASURE  ] release to text " << landed - releaseSeen << " ms, program overhead "
              << landed - releaseSeen - recordingTailMs << " ms" << std::endl;

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(waitForDeliveryEnd());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !history().isEmpty(); }, 5000));
    const LocalTranscription row = history().first();
    EXPECT_EQ(row.text, "Hello from the cloud");
    EXPECT_EQ(row.source, TranscriptionSource::remote);
    ASSERT_TRUE(row.audioFileURL.has_value());
    EXPECT_EQ(QFileInfo(row.audioFileURL->toLocalFile()).fileName(), "audio.wav");
    EXPECT_GT(QFileInfo(row.audioFileURL->toLocalFile()).size(), 16000);
}

TEST_F(Dictation, LocalRoadEndsInAHistoryRowWithTheEnginesTextOrInTheNoSpeechMessage) {
    TestModels::limitProcessors(4);
    ASSERT_NO_FATAL_FAILURE(useTinyLocalModel());
    makeCoordinator();

    dictate();
    // The run ends one way or the other, never stuck in processing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return coordinator->appState().is(AppState::Kind::idle) ||
                   coordinator->appState().is(AppState::Kind::error);
        },
        30000))
        << coordinator->appState().debugName().toStdString();

    if (coordinator->appState().is(AppState::Kind::error)) {
        EXPECT_EQ(coordinator->appState().text(),
                  "No speech detected in recording. Please try again with audible speech.");
        EXPECT_TRUE(history().isEmpty());
        EXPECT_TRUE(target.text().isEmpty());
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return !history().isEmpty(); }, 5000));
    const LocalTranscription row = history().first();
    EXPECT_EQ(row.source, TranscriptionSource::local);
    // The scripted decoder says one word of its script per second of audio.
    EXPECT_TRUE(row.text.startsWith("The quick")) << row.text.toStdString();
    ASSERT_TRUE(row.audioFileURL.has_value());
    EXPECT_EQ(QFileInfo(row.audioFileURL->toLocalFile()).fileName(), "audio.wav");
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.text().trimmed() == row.text.trimmed(); }, 10000))
        << target.text().toStdString();
    EXPECT_TRUE(waitForDeliveryEnd());
}

TEST_F(Dictation, AReleaseBeforeTheMinimumDurationPastesNothingAndTheRecordingGoesOn) {
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    // The recorder counts from its own start and the key travels through xdotool and the X server; a
    // minimum far above that round trip keeps the first release short on a busy machine too.
    constexpr double minimumSeconds = 4.0;
    UserDefaults::shared().setValue(SettingsManager::minimumRecordingDurationKey, minimumSeconds);
    makeCoordinator();

    ASSERT_TRUE(key("keydown"));
    ASSERT_TRUE(waitForState(AppState::Kind::recording));
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(key("keyup"));
    // Every release that reaches the coordinator while it records leaves its time, also an ignored one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->recordingStopTime() > 0; }, 5000));
    ASSERT_LT(sinceStart.elapsed(), qint64(minimumSeconds * 1000));

    // Longer than the recorder's tail: a stopped recording would have reached the provider by now.
    QTest::qWait(2000);
    EXPECT_TRUE(coordinator->appState().is(AppState::Kind::recording))
        << coordinator->appState().debugName().toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(target.text().isEmpty()) << target.text().toStdString();
    EXPECT_EQ(services_->pasteboard().text(), "old clipboard");

    // Once the minimum has passed, the next release ends the same recording, which ran all along.
    QTest::qWait(std::max<qint64>(0, qint64(minimumSeconds * 1000) + 300 - sinceStart.elapsed()));
    const qint64 heldMs = sinceStart.elapsed();
    ASSERT_TRUE(key("keydown"));
    ASSERT_TRUE(key("keyup"));
    ASSERT_TRUE(target.waitForText("Hello from the cloud ", 15s)) << target.text().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !history().isEmpty(); }, 5000));
    EXPECT_GE(history().first().duration, heldMs / 1000.0);
    EXPECT_TRUE(waitForDeliveryEnd());
}
