/*
 * Maps groups of columns in the local_settings row with id 1 to typed values and back. The audio
 * and language methods report a DatabaseError when the connection, the prepare or the step fails;
 * the last-sync pair gives nullopt or logs a warning instead. Savers have ensureSettingsRow make
 * the row before their UPDATE steps. Stored units and ranges can differ from those in the structs,
 * so a change to one side of a get/save pair needs the matching change on the other.
 */
#include "settings/SettingsRowStore.h"

#include "core/StoredValue.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "storage/SqliteStatement.h"

#include <QtDebug>

#include <limits>

#include <sqlite3.h>

namespace {

// Device identifiers travel through a signed column; only 0...INT32_MAX round-trips.
std::optional<std::uint32_t> deviceIdFromColumn(const SqliteStatement& row, int column) {
    // SQLite reads a NULL integer column as 0, and 0 passes the range check below, so no device
    // has to be told apart from device 0 first.
    if (row.isNull(column))
        return std::nullopt;
    const qint64 value = row.int64(column);
    // Checked on the 64-bit value, before narrowing: 4294967297 would otherwise come out as device
    // 1.
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::uint32_t(value);
}

} // namespace

SettingsRowStore::SettingsRowStore(DatabaseManager& manager) : manager_(manager) {}

sqlite3* SettingsRowStore::db() const {
    return manager_.db();
}

SettingsRowStore::Result<AudioSettings> SettingsRowStore::getAudioSettings() {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    // COALESCE covers NULL columns in an existing row. It does nothing for a missing row, which
    // yields no result at all and is handled after the step.
    SqliteStatement query(db(), "SELECT COALESCE(input_mode, 'systemDefault'), selected_device_id, "
                                "COALESCE(sample_rate, 16000), COALESCE(enable_vad, 1), "
                                "COALESCE(vad_sensitivity, 0.5), COALESCE(noise_suppression_enabled, 0), "
                                "COALESCE(noise_suppression_strength, 'medium'), COALESCE(input_gain, 0.0), "
                                "COALESCE(use_mono, 1) FROM local_settings WHERE id = 1;");
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    const int step = query.step();
    // With no row the defaults come from the members of AudioSettings, not from the COALESCE
    // values above, so a changed default has to be looked at in both places.
    if (step == SQLITE_DONE)
        return AudioSettings{};
    if (step != SQLITE_ROW)
        return std::unexpected(DatabaseError::queryFailed);
    // The indexes follow the SELECT list, while designated initializers must follow the
    // declaration order of the struct; that is why column 2 is read near the end. Sensitivity is
    // stored as a fraction and handed out as a percentage: 0.5 becomes 50.
    return AudioSettings{
        .inputMode = query.textOr(0, "systemDefault"),
        .selectedDeviceID = deviceIdFromColumn(query, 1),
        .vadEnabled = query.int64(3) != 0,
        .vadSensitivity = query.real(4) * 100.0,
        .noiseSuppressionEnabled = query.int64(5) != 0,
        .noiseSuppressionStrength = query.textOr(6, "medium"),
        .sampleRate = int(query.real(2)),
        .inputGain = query.real(7),
        .useMono = query.int64(8) != 0,
    };
}

SettingsRowStore::Result<void> SettingsRowStore::saveAudioSettings(const AudioSettings& settings) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    // An UPDATE that matches no row still ends in SQLITE_DONE, so without this a save into an
    // empty table would look like a success.
    if (!ensureSettingsRow(db()))
        return std::unexpected(DatabaseError::insertFailed);
    SqliteStatement update(db(),
                           "UPDATE local_settings SET input_mode = ?, selected_device_id = ?, "
                           "sample_rate = ?, channels = ?, format = ?, enable_vad = ?, vad_sensitivity = ?, "
                           "noise_suppression_enabled = ?, noise_suppression_strength = ?, input_gain = ?, "
                           "use_mono = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1;");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    update.bindText(1, settings.inputMode);
    // The same range as deviceIdFromColumn accepts. An id such as 2147483648 is stored as NULL, so
    // the save still goes through and the next read reports no selected device.
    if (settings.selectedDeviceID &&
        *settings.selectedDeviceID <= std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        update.bindInt(2, *settings.selectedDeviceID);
    else
        update.bindNull(2);
    update.bindReal(3, settings.sampleRate);
    // Derived from useMono and written alongside use_mono; getAudioSettings reads only use_mono,
    // so the two columns agree only as long as both are set here.
    update.bindInt(4, settings.useMono ? 1 : 2);
    update.bindText(5, "wav");
    update.bindBool(6, settings.vadEnabled);
    // Reverses the scaling in getAudioSettings: 50 is stored as 0.5.
    update.bindReal(7, settings.vadSensitivity / 100.0);
    update.bindBool(8, settings.noiseSuppressionEnabled);
    update.bindText(9, settings.noiseSuppressionStrength);
    update.bindReal(10, settings.inputGain);
    update.bindBool(11, settings.useMono);
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

SettingsRowStore::Result<LanguageSettings> SettingsRowStore::getLanguageSettings() {
    if (!db())
        return std::unexpected(DatabaseError::queryFailed);
    SqliteStatement query(db(), "SELECT COALESCE(language, 'auto'), COALESCE(translate_to_english, 0) "
                                "FROM local_settings WHERE id = 1;");
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    const int step = query.step();
    // A missing row and a NULL language give different answers: "en" here, "auto" through the
    // COALESCE above.
    if (step == SQLITE_DONE)
        return LanguageSettings{.language = "en", .translateToEnglish = false};
    if (step != SQLITE_ROW)
        return std::unexpected(DatabaseError::queryFailed);
    return LanguageSettings{.language = query.textOr(0, "auto"), .translateToEnglish = query.int64(1) != 0};
}

SettingsRowStore::Result<void> SettingsRowStore::saveLanguageSettings(const QString& language,
                                                                      bool translateToEnglish) {
    if (!db())
        return std::unexpected(DatabaseError::insertFailed);
    // As in saveAudioSettings, the row must exist before the UPDATE runs, or the values would be
    // lost without an error.
    if (!ensureSettingsRow(db()))
        return std::unexpected(DatabaseError::insertFailed);
    SqliteStatement update(db(), "UPDATE local_settings SET language = ?, translate_to_english = ?, "
                                 "updated_at = CURRENT_TIMESTAMP WHERE id = 1;");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    update.bindText(1, language);
    update.bindBool(2, translateToEnglish);
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

// A step that yields no row and a column without text both end as nullopt, so a caller cannot tell
// a failed read from a report that was never sent.
std::optional<QDateTime> SettingsRowStore::getLastStatsSync() {
    SqliteStatement query(db(), "SELECT last_stats_sync FROM local_settings WHERE id = 1;");
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    const auto text = query.text(0);
    return text ? StoredValue::parseDate(*text) : std::nullopt;
}

void SettingsRowStore::setLastStatsSync(const QDateTime& time) {
    // The row is made first: without it the time of the last report would silently not be kept.
    SqliteStatement update(db(),
                           "UPDATE local_settings SET last_stats_sync = ?, updated_at = CURRENT_TIMESTAMP "
                           "WHERE id = 1;");
    if (update.isPrepared())
        update.bindText(1, StoredValue::dateText(time));
    // The UPDATE is only prepared and bound up to here. The left side of the || makes the row
    // before step() runs it, and a failure there skips the step and goes straight to the warning.
    if (!ensureSettingsRow(db()) || update.step() != SQLITE_DONE)
        qWarning().noquote() << "[SettingsRowStore] Could not store the time of the last usage report";
}
