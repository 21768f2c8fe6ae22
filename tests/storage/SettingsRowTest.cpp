#include "storage/DatabaseManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "support/TestServices.h"

#include "support/SqlProbe.h"

#include <gtest/gtest.h>

namespace {

class SettingsRow : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::storage};

protected:
    LocalTranscriptionDatabase& database = LocalTranscriptionDatabase::shared();
    SqlProbe sql{DatabaseManager::shared().db()};
};

} // namespace

TEST_F(SettingsRow, AudioSettingsDefaultWithoutARowAndRoundTripWithTheSensitivityStoredAsAFraction) {
    EXPECT_EQ(*database.getAudioSettings(), AudioSettings{});
    EXPECT_EQ(AudioSettings{}.vadSensitivity, 50.0);
    EXPECT_EQ(*database.getLanguageSettings(), (LanguageSettings{"en", false}));

    const AudioSettings changed{.inputMode = "device_42",
                                .selectedDeviceID = 42,
                                .vadEnabled = false,
                                .vadSensitivity = 75.0,
                                .noiseSuppressionEnabled = true,
                                .noiseSuppressionStrength = "high",
                                .sampleRate = 48000,
                                .inputGain = -3.5,
                                .useMono = false};
    ASSERT_TRUE(database.saveAudioSettings(changed).has_value());
    EXPECT_EQ(*database.getAudioSettings(), changed);
    EXPECT_EQ(sql.value("SELECT vad_sensitivity, channels, format FROM local_settings WHERE id = 1"),
              "0.75|2|wav");
    // The row now exists with its column defaults.
    EXPECT_EQ(*database.getLanguageSettings(), (LanguageSettings{"auto", false}));

    AudioSettings outOfRange = changed;
    outOfRange.selectedDeviceID = 4000000000u;
    ASSERT_TRUE(database.saveAudioSettings(outOfRange).has_value());
    EXPECT_EQ(database.getAudioSettings()->selectedDeviceID, std::nullopt);
    ASSERT_TRUE(sql.exec("UPDATE local_settings SET vad_sensitivity = NULL, input_mode = NULL"));
    EXPECT_EQ(database.getAudioSettings()->vadSensitivity, 50.0);
    EXPECT_EQ(database.getAudioSettings()->inputMode, "systemDefault");
}

TEST_F(SettingsRow, LanguageAndPerModelLanguageSettingsRoundTrip) {
    ASSERT_TRUE(database.saveLanguageSettings("de", true).has_value());
    EXPECT_EQ(*database.getLanguageSettings(), (LanguageSettings{"de", true}));
    ASSERT_TRUE(database.saveModelLanguageSettings("ggml-small", "fr", true).has_value());
    ASSERT_TRUE(database.saveModelLanguageSettings("ggml-medium", "auto", false).has_value());
    EXPECT_EQ(**database.getModelLanguageSettings("ggml-small"), (LanguageSettings{"fr", true}));
    EXPECT_EQ(**database.getModelLanguageSettings("ggml-medium"), (LanguageSettings{"auto", false}));
}

TEST_F(SettingsRow, ModelSelectionAndPreviousModelsRoundTripByKey) {
    EXPECT_EQ(*database.getSelectedModel(), std::nullopt);
    const QByteArray json = R"({"id":"x","name":"Small"})";
    ASSERT_TRUE(database.saveSelectedModel("ggml-small", "local", json).has_value());
    EXPECT_EQ(**database.getSelectedModel(), (ModelSelection{"ggml-small", "local", json}));

    // Clearing the choice stores empty texts, which read back as such rather than as no choice.
    ASSERT_TRUE(database.saveSelectedModel("", "", std::nullopt).has_value());
    EXPECT_EQ(**database.getSelectedModel(), (ModelSelection{"", "", std::nullopt}));

    ASSERT_TRUE(database.savePreviousModel("previousLocalModel", "tiny", "local", std::nullopt).has_value());
    ASSERT_TRUE(database.savePreviousModel("previousCloudModel", "whisper-1", "cloud", json).has_value());
    EXPECT_EQ(**database.getPreviousModel("previousLocalModel"),
              (ModelSelection{"tiny", "local", std::nullopt}));
    EXPECT_EQ(**database.getPreviousModel("previousCloudModel"),
              (ModelSelection{"whisper-1", "cloud", json}));

    const QString before = sql.value("SELECT * FROM local_settings");
    EXPECT_EQ(database.savePreviousModel("previousModel", "a", "b", std::nullopt).error(),
              DatabaseError::insertFailed);
    EXPECT_EQ(sql.value("SELECT * FROM local_settings"), before);
    EXPECT_EQ(*database.getPreviousModel("previousModel"), std::nullopt);
}

TEST_F(SettingsRow, LastStatsSyncIsKeptEvenWhenTheRowDidNotExistYet) {
    EXPECT_EQ(database.getLastStatsSync(), std::nullopt);
    const QDateTime when(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC);
    database.setLastStatsSync(when);
    EXPECT_EQ(database.getLastStatsSync(), when);
    EXPECT_EQ(sql.value("SELECT last_stats_sync FROM local_settings WHERE id = 1"), "2025-03-01T14:05:09Z");
    ASSERT_TRUE(sql.exec("UPDATE local_settings SET last_stats_sync = 'soon'"));
    EXPECT_EQ(database.getLastStatsSync(), std::nullopt);
}

TEST_F(SettingsRow, ModeOverrideHoldsAtMostOneRowAndClearsWithNone) {
    EXPECT_EQ(database.getSelectedModeOverride(), std::nullopt);
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    EXPECT_TRUE(database.saveSelectedModeOverride(first));
    EXPECT_TRUE(database.saveSelectedModeOverride(second));
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM selected_mode_override"), "1");
    EXPECT_EQ(database.getSelectedModeOverride(), second);
    EXPECT_EQ(sql.value("SELECT mode_id FROM selected_mode_override"),
              second.toString(QUuid::WithoutBraces).toUpper());

    EXPECT_TRUE(database.saveSelectedModeOverride(std::nullopt));
    EXPECT_EQ(database.getSelectedModeOverride(), std::nullopt);
    EXPECT_TRUE(database.clearSelectedModeOverride());
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM selected_mode_override"), "0");
}

TEST_F(SettingsRow, StorageConfigurationIsNoneUntilSavedThenSurvivesASecondSchemaRun) {
    EXPECT_EQ(*database.getStorageConfiguration(), std::nullopt);
    ASSERT_TRUE(database.saveAudioSettings(AudioSettings{}).has_value()); // row 1 without folders
    EXPECT_EQ(*database.getStorageConfiguration(), std::nullopt);

    LocalStorageConfiguration configuration = LocalStorageConfiguration::defaults();
    configuration.maxRecordingAge = 86400;
    configuration.autoCleanup = false;
    configuration.saveAudioFiles = false;
    ASSERT_TRUE(database.saveStorageConfiguration(configuration).has_value());
    database.createTables(); // what the next start runs
    EXPECT_EQ(**database.getStorageConfiguration(), configuration);
}
