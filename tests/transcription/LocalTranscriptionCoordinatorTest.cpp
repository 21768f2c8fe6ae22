// The routing question of the dictation and the default local model.
#include "core/Notifications.h"
#include "models/CatalogueEntries.h"
#include "support/FakeClock.h"
#include "support/TestModels.h"
#include "support/TestServices.h"

#include "core/StoredValue.h"
#include "models/LocalModelChoice.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelRegistry.h"
#include "models/WhisperModelCatalog.h"
#include "platform/UserDefaults.h"
#include "transcription/LocalTranscriptionCoordinator.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WhisperService.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Exercises the coordinator that decides whether a recording is transcribed locally and keeps the
// default model. The fixture wires a real coordinator to a model table, a stored choice and a
// Whisper engine front, with a temporary selection member standing for the app-wide one. Tests
// change that member, the files on disk or the table, then ask the coordinator again. Parts of a
// selection arrive through this thread's event loop, so some checks must wait for it.
class LocalTranscriptionCoordinatorTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    void SetUp() override {
        TestModels::limitProcessors(4);
        // With no bundle folders, only files a test puts into the models folder can count as
        // installed.
        services_.modelSources().setBundleFolders({});
        models_ = services_.modelSources().modelsDirectory();
        ASSERT_TRUE(QDir().mkpath(models_));
        // The member is read at each call, so a test changes the selection by assigning to it,
        // without telling the coordinator.
        coordinator_.setUnifiedSelection([this] { return unifiedSelection_; });
    }

    // Creates an empty file, since these tests need only its presence. The folder above it must
    // already exist.
    void installFile(const QString& name) {
        ASSERT_TRUE(QFile(QDir(models_).filePath(name)).open(QIODevice::WriteOnly));
    }

    QString models_;
    FakeClock clock_;
    // Declaration order matters from here: whisper_ is built from clock_ and choice_, and
    // coordinator_ from choice_ and whisper_, so each must come after what it uses.
    LocalModelChoice choice_{UserDefaults::shared(), services_.modelSources()};
    WhisperService whisper_{
        WhisperService::Environment{clock_, choice_, services_.parakeet(), services_.qwen3()}};
    LocalTranscriptionCoordinator coordinator_{services_.modelCatalogue(), choice_, whisper_,
                                               UserDefaults::shared()};
    std::optional<UnifiedModel> unifiedSelection_;
};

TEST_F(LocalTranscriptionCoordinatorTest, decidesWhetherARecordingStaysOnTheDevice) {
    installFile("ggml-medium.bin");
    // A null whisperSelection leaves the engine front as it was. The rows that set one come last
    // and carry no unified selection, so the earlier answers cannot come from the engine front.
    const struct {
        const char* name;
        bool localMode;
        std::optional<UnifiedModel> selection;
        const char* whisperSelection;
        bool expected;
    } cases[] = {
        {"local mode off", false, unifiedEntry(services_.modelSources(), "ggml-medium"), nullptr, false},
        {"cloud model chosen", true, unifiedEntry(services_.modelSources(), "whisper-1"), nullptr, false},
        {"local model without its file", true, unifiedEntry(services_.modelSources(), "ggml-small"), nullptr,
         false},
        {"installed local model", true, unifiedEntry(services_.modelSources(), "ggml-medium"), nullptr, true},
        {"qwen3 files but no recognizer", true, unifiedEntry(services_.modelSources(), "qwen3-asr-base"),
         nullptr, false},
        {"engine front's downloaded model", true, std::nullopt, "00000000-0000-0000-0000-000000000004", true},
        {"engine front's missing model", true, std::nullopt, "00000000-0000-0000-0000-000000000001", false},
    };
    // Both the folder and the weights exist, so the missing recognizer is the only thing that can
    // make the qwen3 row false.
    QDir().mkpath(QDir(models_).filePath("qwen3-asr-base"));
    installFile("qwen3-asr-base/model.safetensors");
    EXPECT_FALSE(coordinator_.shouldUseLocalTranscription()); // nothing chosen anywhere
    for (const auto& c : cases) {
        coordinator_.setLocalModeEnabled(c.localMode);
        unifiedSelection_ = c.selection;
        if (c.whisperSelection) {
            const WhisperModel chosen = catalogueEntry(services_.modelSources(), c.whisperSelection);
            whisper_.selectModel(chosen);
            QTest::qWait(100); // the selection and its preload are queued on this thread
        }
        EXPECT_EQ(coordinator_.shouldUseLocalTranscription(), c.expected) << c.name;
    }
}

TEST_F(LocalTranscriptionCoordinatorTest, makesTheChosenModelTheOneDefaultOfTheTable) {
    ModelCatalogueStore& database = services_.modelCatalogue();
    WhisperModel tiny = catalogueEntry(services_.modelSources(), "00000000-0000-0000-0000-000000000001");
    WhisperModel base = catalogueEntry(services_.modelSources(), "00000000-0000-0000-0000-000000000002");
    WhisperModel small = catalogueEntry(services_.modelSources(), "00000000-0000-0000-0000-000000000003");
    // Another row starts as the default, so the selection has to clear the old flag as well as set
    // the new one.
    base.isDefault = true;
    for (const WhisperModel& row : {tiny, base, small})
        ASSERT_TRUE(database.saveModel(row));
    const WhisperModel medium = catalogueEntry(
        services_.modelSources(), "00000000-0000-0000-0000-000000000004"); // not in the table yet
    installFile("ggml-medium.bin"); // the engine front keeps a selection whose file it finds

    ASSERT_TRUE(awaitResult(coordinator_.selectLocalModel(medium)));
    const auto rows = database.getAllModels();
    ASSERT_TRUE(rows);
    // Three rows were saved above; the fourth is medium, added by the selection itself.
    ASSERT_EQ(rows->size(), 4);
    // Collecting the names catches both mistakes, a second default left over and no default at
    // all.
    QStringList defaults;
    for (const WhisperModel& row : *rows) {
        if (row.isDefault)
            defaults << row.name;
    }
    EXPECT_EQ(defaults, QStringList{"Medium (Multilingual)"});
    ASSERT_TRUE(choice_.defaultModel());
    EXPECT_EQ(choice_.defaultModel()->id, medium.id);
    // The engine front takes the selection over later, from the event loop, which qWaitFor keeps
    // running for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return whisper_.selectedModel().has_value(); }, 5000));
    ASSERT_TRUE(whisper_.selectedModel());
    EXPECT_EQ(whisper_.selectedModel()->id, medium.id);
}

TEST_F(LocalTranscriptionCoordinatorTest, navigatesByTheViewsName) {
    coordinator_.navigateTo(LocalTranscriptionView::settings);
    EXPECT_EQ(coordinator_.selectedView(), LocalTranscriptionView::settings);

    EXPECT_EQ(fromRawValue<LocalTranscriptionView>(QStringLiteral("Mini Recorder")),
              LocalTranscriptionView::miniRecorder);
    // The lookup is exact, case included; a near miss gives nullopt rather than a fallback view.
    EXPECT_EQ(fromRawValue<LocalTranscriptionView>(QStringLiteral("mini recorder")), std::nullopt);
    EXPECT_EQ(fromRawValue<LocalTranscriptionView>(QStringLiteral("LOCAL HISTORY")), std::nullopt);
}

TEST_F(LocalTranscriptionCoordinatorTest, aDownloadedModelInTheTableCompletesTheSetupAtTheNextStart) {
    EXPECT_FALSE(coordinator_.hasCompletedLocalSetup());
    WhisperModel tiny = catalogueEntry(services_.modelSources(), "00000000-0000-0000-0000-000000000001");
    tiny.isDownloaded = true;
    ASSERT_TRUE(services_.modelCatalogue().saveModel(tiny));

    // A second coordinator on the same table and defaults plays the next start. The fixture's own
    // was built before the row was saved.
    LocalTranscriptionCoordinator next(services_.modelCatalogue(), choice_, whisper_, UserDefaults::shared());
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.setupCheck().isFinished(); }, 5000));
    // A finished check does not yet mean its result was applied, so events queued for this thread
    // are run first.
    QCoreApplication::processEvents();
    EXPECT_TRUE(next.hasCompletedLocalSetup());
    // The flag must reach the stored defaults too, not just this object.
    EXPECT_TRUE(UserDefaults::shared().boolValue(LocalTranscriptionCoordinator::setupCompletedKey));
}

} // namespace
