// The routing question of the dictation, the saving of history rows and the default local model.
#include "core/Notifications.h"
#include "models/CatalogueEntries.h"
#include "support/FakeClock.h"
#include "support/NotificationRecorder.h"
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

class LocalTranscriptionCoordinatorTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    void SetUp() override {
        TestModels::limitProcessors(4);
        services_.modelSources().setBundleFolders({});
        models_ = services_.modelSources().modelsDirectory();
        ASSERT_TRUE(QDir().mkpath(models_));
        coordinator_.setUnifiedSelection([this] { return unifiedSelection_; });
        coordinator_.setStatisticsHooks(
            [this](const QString& text, double duration) { counted_ << qMakePair(text, duration); },
            [this] { ++syncs_; });
    }

    void installFile(const QString& name) {
        ASSERT_TRUE(QFile(QDir(models_).filePath(name)).open(QIODevice::WriteOnly));
    }

    QString models_;
    FakeClock clock_;
    LocalModelChoice choice_{UserDefaults::shared()};
    WhisperService whisper_{
        WhisperService::Environment{clock_, choice_, services_.parakeet(), services_.qwen3()}};
    std::optional<LocalTranscriptionCoordinator::SaveResult> nextSave_;
    QList<LocalTranscription> written_;
    LocalTranscriptionCoordinator coordinator_{
        services_.modelCatalogue(),
        choice_,
        whisper_,
        UserDefaults::shared(),
        clock_,
        [this](const LocalTranscription& record) {
            written_.append(record);
            return QtFuture::makeReadyFuture(nextSave_.value_or(LocalTranscriptionCoordinator::SaveResult{}));
        }};
    std::optional<UnifiedModel> unifiedSelection_;
    QList<QPair<QString, double>> counted_;
    int syncs_ = 0;
    NotificationRecorder notes_;
};

TEST_F(LocalTranscriptionCoordinatorTest, decidesWhetherARecordingStaysOnTheDevice) {
    installFile("ggml-medium.bin");
    const struct {
        const char* name;
        bool localMode;
        std::optional<UnifiedModel> selection;
        const char* whisperSelection;
        bool expected;
    } cases[] = {
        {"local mode off", false, unifiedEntry("ggml-medium"), nullptr, false},
        {"cloud model chosen", true, unifiedEntry("whisper-1"), nullptr, false},
        {"local model without its file", true, unifiedEntry("ggml-small"), nullptr, false},
        {"installed local model", true, unifiedEntry("ggml-medium"), nullptr, true},
        {"qwen3 files but no recognizer", true, unifiedEntry("qwen3-asr-base"), nullptr, false},
        {"engine front's downloaded model", true, std::nullopt, "00000000-0000-0000-0000-000000000004", true},
        {"engine front's missing model", true, std::nullopt, "00000000-0000-0000-0000-000000000001", false},
    };
    QDir().mkpath(QDir(models_).filePath("qwen3-asr-base"));
    installFile("qwen3-asr-base/model.safetensors");
    EXPECT_FALSE(coordinator_.shouldUseLocalTranscription()); // nothing chosen anywhere
    for (const auto& c : cases) {
        coordinator_.setLocalModeEnabled(c.localMode);
        unifiedSelection_ = c.selection;
        if (c.whisperSelection) {
            const WhisperModel chosen = catalogueEntry(c.whisperSelection);
            whisper_.selectModel(chosen);
            QTest::qWait(100); // the selection and its preload are queued on this thread
        }
        EXPECT_EQ(coordinator_.shouldUseLocalTranscription(), c.expected) << c.name;
    }
}

TEST_F(LocalTranscriptionCoordinatorTest, savesHistoryRowsAndCountsThem) {
    const QDateTime now = clock_.now();
    ASSERT_TRUE(awaitResult(
        coordinator_.saveTranscription("from the cloud", std::nullopt, 2.5, TranscriptionSource::remote)));
    ASSERT_TRUE(awaitResult(coordinator_.saveTranscription("on the device", QUrl::fromLocalFile("/tmp/x.wav"),
                                                           4.0, TranscriptionSource::local)));
    ASSERT_EQ(written_.size(), 2);
    EXPECT_EQ(written_[0].modelUsed, "Remote API");
    EXPECT_EQ(written_[1].modelUsed, "Unknown"); // no local model chosen yet
    for (const LocalTranscription& row : written_) {
        EXPECT_EQ(row.language, "en");
        EXPECT_EQ(row.createdAt, now);
        EXPECT_EQ(row.updatedAt, now);
        EXPECT_FALSE(row.isFavorite);
        EXPECT_TRUE(row.tags.isEmpty());
    }
    EXPECT_EQ(written_[1].audioFileURL, QUrl::fromLocalFile("/tmp/x.wav"));
    EXPECT_EQ(written_[1].source, TranscriptionSource::local);
    EXPECT_EQ(counted_, (QList<QPair<QString, double>>{{"from the cloud", 2.5}, {"on the device", 4.0}}));
    EXPECT_EQ(syncs_, 2);

    // A row that cannot be stored is not counted.
    nextSave_ = std::unexpected(DatabaseError::insertFailed);
    const auto failed =
        awaitResult(coordinator_.saveTranscription("lost", std::nullopt, 1.0, TranscriptionSource::local));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), DatabaseError::insertFailed);
    EXPECT_EQ(counted_.size(), 2);
    EXPECT_EQ(syncs_, 2);
}

TEST_F(LocalTranscriptionCoordinatorTest, makesTheChosenModelTheOneDefaultOfTheTable) {
    ModelCatalogueStore& database = services_.modelCatalogue();
    WhisperModel tiny = catalogueEntry("00000000-0000-0000-0000-000000000001");
    WhisperModel base = catalogueEntry("00000000-0000-0000-0000-000000000002");
    WhisperModel small = catalogueEntry("00000000-0000-0000-0000-000000000003");
    base.isDefault = true;
    for (const WhisperModel& row : {tiny, base, small})
        ASSERT_TRUE(database.saveModel(row));
    const WhisperModel medium =
        catalogueEntry("00000000-0000-0000-0000-000000000004"); // not in the table yet
    installFile("ggml-medium.bin"); // the engine front keeps a selection whose file it finds

    ASSERT_TRUE(awaitResult(coordinator_.selectLocalModel(medium)));
    const auto rows = database.getAllModels();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4);
    QStringList defaults;
    for (const WhisperModel& row : *rows) {
        if (row.isDefault)
            defaults << row.name;
    }
    EXPECT_EQ(defaults, QStringList{"Medium (Multilingual)"});
    ASSERT_TRUE(choice_.defaultModel());
    EXPECT_EQ(choice_.defaultModel()->id, medium.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return whisper_.selectedModel().has_value(); }, 5000));
    ASSERT_TRUE(whisper_.selectedModel());
    EXPECT_EQ(whisper_.selectedModel()->id, medium.id);

    // A local transcription is now recorded with that model's name.
    ASSERT_TRUE(
        awaitResult(coordinator_.saveTranscription("hello", std::nullopt, 1.0, TranscriptionSource::local)));
    EXPECT_EQ(written_.last().modelUsed, "Medium (Multilingual)");
}

TEST_F(LocalTranscriptionCoordinatorTest, navigatesByTheViewsName) {
    coordinator_.navigateTo(LocalTranscriptionView::settings);
    EXPECT_EQ(coordinator_.selectedView(), LocalTranscriptionView::settings);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return notes_.count(Notifications::navigateToLocalTranscription) == 1; }, 2000));
    EXPECT_EQ(notes_.named(Notifications::navigateToLocalTranscription).first().userInfo.value("view"),
              "Local Settings");

    EXPECT_EQ(fromRawValue<LocalTranscriptionView>(QStringLiteral("Mini Recorder")),
              LocalTranscriptionView::miniRecorder);
    EXPECT_EQ(fromRawValue<LocalTranscriptionView>(QStringLiteral("mini recorder")), std::nullopt);
    EXPECT_EQ(fromRawValue<LocalTranscriptionView>(QStringLiteral("LOCAL HISTORY")), std::nullopt);
}

TEST_F(LocalTranscriptionCoordinatorTest, aDownloadedModelInTheTableCompletesTheSetupAtTheNextStart) {
    EXPECT_FALSE(coordinator_.hasCompletedLocalSetup());
    WhisperModel tiny = catalogueEntry("00000000-0000-0000-0000-000000000001");
    tiny.isDownloaded = true;
    ASSERT_TRUE(services_.modelCatalogue().saveModel(tiny));

    LocalTranscriptionCoordinator next(services_.modelCatalogue(), choice_, whisper_, UserDefaults::shared(),
                                       clock_, [](const LocalTranscription&) {
                                           return QtFuture::makeReadyFuture(
                                               LocalTranscriptionCoordinator::SaveResult{});
                                       });
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.setupCheck().isFinished(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(next.hasCompletedLocalSetup());
    EXPECT_TRUE(UserDefaults::shared().boolValue(LocalTranscriptionCoordinator::setupCompletedKey));
}

} // namespace
