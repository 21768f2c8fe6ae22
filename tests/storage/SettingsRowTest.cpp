/*
 * Saves settings through the stores and reads them back, both through the matching getter and,
 * where the stored form matters, with plain SQL on the same database. The stores share that
 * database, so a save through one can create the row that another then reads. Several tests begin
 * by expecting defaults or no value, so they need a database holding no rows from another test.
 * Results wrapped twice are unwrapped with two asterisks: the outer layer tells whether the read
 * succeeded, the inner one whether a value was there.
 */
#include "history/HistoryStore.h"
#include "models/ModelCatalogueStore.h"
#include "modes/ModeOverrideStore.h"
#include "settings/SettingsRowStore.h"
#include "storage/DatabaseManager.h"
#include "storage/StorageConfigurationStore.h"
#include "support/TestServices.h"

#include "support/SqlProbe.h"

#include <gtest/gtest.h>

namespace {

class SettingsRow : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and the
    // references, the storage store and the probe below are all taken from it.
    TestServices services_{AppServices::Layer::storage};

    HistoryStore& history = services_.history();
    ModelCatalogueStore& models = services_.modelCatalogue();
    SettingsRowStore& settings = services_.settingsRow();
    ModeOverrideStore& modes = services_.modeOverride();
    StorageConfigurationStore storage{services_.database()};
    SqlProbe sql{services_.database().db()};
};

} // namespace

TEST_F(SettingsRow, AudioSettingsDefaultWithoutARowAndRoundTripWithTheSensitivityStoredAsAFraction) {
    // A missing row counts as a successful read of the defaults, not as an error.
    EXPECT_EQ(*settings.getAudioSettings(), AudioSettings{});
    EXPECT_EQ(AudioSettings{}.vadSensitivity, 50.0);
    // With no row the language is "en". Once saving the audio settings has created the row, the
    // same getter gives the column default "auto", so the two fallbacks are separate values.
    EXPECT_EQ(*settings.getLanguageSettings(), (LanguageSettings{"en", false}));

    const AudioSettings changed{.inputMode = "device_42",
                                .selectedDeviceID = 42,
                                .vadEnabled = false,
                                .vadSensitivity = 75.0,
                                .noiseSuppressionEnabled = true,
                                .noiseSuppressionStrength = "high",
                                .sampleRate = 48000,
                                .inputGain = -3.5,
                                .useMono = false};
    ASSERT_TRUE(settings.saveAudioSettings(changed).has_value());
    EXPECT_EQ(*settings.getAudioSettings(), changed);
    // The sensitivity of 75.0 is held as the fraction 0.75, and the getter scales it back. The
    // probe joins the columns of a row with a bar.
    EXPECT_EQ(sql.value("SELECT vad_sensitivity, channels, format FROM local_settings WHERE id = 1"),
              "0.75|2|wav");
    // The row now exists with its column defaults.
    EXPECT_EQ(*settings.getLanguageSettings(), (LanguageSettings{"auto", false}));

    AudioSettings outOfRange = changed;
    // 4000000000 fits an unsigned 32-bit number but exceeds the signed maximum of 2147483647. The
    // save still succeeds, and the device reads back as none chosen.
    outOfRange.selectedDeviceID = 4000000000u;
    ASSERT_TRUE(settings.saveAudioSettings(outOfRange).has_value());
    EXPECT_EQ(settings.getAudioSettings()->selectedDeviceID, std::nullopt);
    // NULL columns in an existing row fall back one by one to the defaults 50.0 and
    // "systemDefault".
    ASSERT_TRUE(sql.exec("UPDATE local_settings SET vad_sensitivity = NULL, input_mode = NULL"));
    EXPECT_EQ(settings.getAudioSettings()->vadSensitivity, 50.0);
    EXPECT_EQ(settings.getAudioSettings()->inputMode, "systemDefault");
}

TEST_F(SettingsRow, LanguageAndPerModelLanguageSettingsRoundTrip) {
    ASSERT_TRUE(settings.saveLanguageSettings("de", true).has_value());
    EXPECT_EQ(*settings.getLanguageSettings(), (LanguageSettings{"de", true}));
    // Two models with different values show that the second save leaves the first model's entry
    // alone.
    ASSERT_TRUE(models.saveModelLanguageSettings("ggml-small", "fr", true).has_value());
    ASSERT_TRUE(models.saveModelLanguageSettings("ggml-medium", "auto", false).has_value());
    EXPECT_EQ(**models.getModelLanguageSettings("ggml-small"), (LanguageSettings{"fr", true}));
    EXPECT_EQ(**models.getModelLanguageSettings("ggml-medium"), (LanguageSettings{"auto", false}));
}

TEST_F(SettingsRow, ModelSelectionAndPreviousModelsRoundTripByKey) {
    EXPECT_EQ(*models.getSelectedModel(), std::nullopt);
    const QByteArray json = R"({"id":"x","name":"Small"})";
    ASSERT_TRUE(models.saveSelectedModel("ggml-small", "local", json).has_value());
    EXPECT_EQ(**models.getSelectedModel(), (ModelSelection{"ggml-small", "local", json}));

    // Clearing the choice stores empty texts, which read back as such rather than as no choice.
    ASSERT_TRUE(models.saveSelectedModel("", "", std::nullopt).has_value());
    EXPECT_EQ(**models.getSelectedModel(), (ModelSelection{"", "", std::nullopt}));

    ASSERT_TRUE(models.savePreviousModel("previousLocalModel", "tiny", "local", std::nullopt).has_value());
    ASSERT_TRUE(models.savePreviousModel("previousCloudModel", "whisper-1", "cloud", json).has_value());
    EXPECT_EQ(**models.getPreviousModel("previousLocalModel"),
              (ModelSelection{"tiny", "local", std::nullopt}));
    EXPECT_EQ(**models.getPreviousModel("previousCloudModel"), (ModelSelection{"whisper-1", "cloud", json}));

    // The key "previousModel" is neither of the two accepted above. The save has to fail without
    // touching any column, which the snapshot of the whole row proves, while reading the same key
    // succeeds with no value.
    const QString before = sql.value("SELECT * FROM local_settings");
    EXPECT_EQ(models.savePreviousModel("previousModel", "a", "b", std::nullopt).error(),
              DatabaseError::insertFailed);
    EXPECT_EQ(sql.value("SELECT * FROM local_settings"), before);
    EXPECT_EQ(*models.getPreviousModel("previousModel"), std::nullopt);
}

TEST_F(SettingsRow, LastStatsSyncIsKeptEvenWhenTheRowDidNotExistYet) {
    EXPECT_EQ(settings.getLastStatsSync(), std::nullopt);
    const QDateTime when(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC);
    // No row exists yet, so an update alone would match nothing and lose the time without a sign;
    // the setter's result is not checked here, only what can be read afterwards.
    settings.setLastStatsSync(when);
    EXPECT_EQ(settings.getLastStatsSync(), when);
    EXPECT_EQ(sql.value("SELECT last_stats_sync FROM local_settings WHERE id = 1"), "2025-03-01T14:05:09Z");
    // Text that does not parse as a date reads as never synced.
    ASSERT_TRUE(sql.exec("UPDATE local_settings SET last_stats_sync = 'soon'"));
    EXPECT_EQ(settings.getLastStatsSync(), std::nullopt);
}

TEST_F(SettingsRow, ModeOverrideHoldsAtMostOneRowAndClearsWithNone) {
    EXPECT_EQ(modes.getSelectedModeOverride(), std::nullopt);
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    EXPECT_TRUE(modes.saveSelectedModeOverride(first));
    EXPECT_TRUE(modes.saveSelectedModeOverride(second));
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM selected_mode_override"), "1");
    EXPECT_EQ(modes.getSelectedModeOverride(), second);
    // The identifier is compared as text here, so the upper case and the missing braces are part
    // of the stored format.
    EXPECT_EQ(sql.value("SELECT mode_id FROM selected_mode_override"),
              second.toString(QUuid::WithoutBraces).toUpper());

    // Saving no mode empties the table, and clearing it again when it is already empty still
    // reports success.
    EXPECT_TRUE(modes.saveSelectedModeOverride(std::nullopt));
    EXPECT_EQ(modes.getSelectedModeOverride(), std::nullopt);
    EXPECT_TRUE(modes.clearSelectedModeOverride());
    EXPECT_EQ(sql.value("SELECT COUNT(*) FROM selected_mode_override"), "0");
}

TEST_F(SettingsRow, StorageConfigurationIsNoneUntilSavedThenSurvivesASecondSchemaRun) {
    EXPECT_EQ(*storage.getStorageConfiguration(), std::nullopt);
    ASSERT_TRUE(settings.saveAudioSettings(AudioSettings{}).has_value()); // row 1 without folders
    // The row exists by now, but without folders it still reads as no configuration rather than as
    // a half-filled one.
    EXPECT_EQ(*storage.getStorageConfiguration(), std::nullopt);

    LocalStorageConfiguration configuration = LocalStorageConfiguration::defaults();
    configuration.maxRecordingAge = 86400;
    configuration.autoCleanup = false;
    configuration.saveAudioFiles = false;
    ASSERT_TRUE(storage.saveStorageConfiguration(configuration).has_value());
    // Constructing a second manager runs the schema over existing tables while the fixture's
    // connection stays open. If that run recreated a table or reset its columns, the changed
    // values would be gone from the read below.
    DatabaseManager reopened(QDir::home().filePath(".corvellan")); // what the next start runs
    EXPECT_EQ(**storage.getStorageConfiguration(), configuration);
}
