/*
 * Reads and writes the storage choices as columns of the single local_settings row with id 1. A
 * save first makes sure that the row exists and then updates its own columns, leaving those of the
 * other stores alone. A load tells a failed query from a configuration not saved yet: the first is
 * an error, the second an empty optional.
 */
#include "storage/StorageConfigurationStore.h"

#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "storage/SqliteStatement.h"

#include <sqlite3.h>

StorageConfigurationStore::StorageConfigurationStore(DatabaseManager& manager) : manager_(manager) {}

sqlite3* StorageConfigurationStore::db() const {
    return manager_.db();
}

StorageConfigurationStore::Result<std::optional<LocalStorageConfiguration>>
StorageConfigurationStore::getStorageConfiguration() {
    // A NULL in the last three columns reads as 2592000, on and on. The two folders get no such
    // default, so their NULL can still be noticed below.
    SqliteStatement query(db(), "SELECT recordings_directory, models_directory, "
                                "COALESCE(max_recording_age, 2592000), COALESCE(auto_cleanup, 1), "
                                "COALESCE(save_audio_files, 1) FROM local_settings WHERE id = 1;");
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // The folders are written by every save, so a row without them holds no configuration yet.
    const int step = query.step();
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        return std::unexpected(DatabaseError::queryFailed);
    // The columns are looked at only when there is a row, and this test is what allows both texts
    // to be dereferenced below.
    if (step == SQLITE_DONE || query.isNull(0) || query.isNull(1))
        return std::optional<LocalStorageConfiguration>();
    return LocalStorageConfiguration{
        .recordingsDirectory = QUrl::fromLocalFile(*query.text(0)),
        .modelsDirectory = QUrl::fromLocalFile(*query.text(1)),
        .maxRecordingAge = query.real(2),
        .autoCleanup = query.int64(3) != 0,
        .saveAudioFiles = query.int64(4) != 0,
    };
}

StorageConfigurationStore::Result<void>
StorageConfigurationStore::saveStorageConfiguration(const LocalStorageConfiguration& configuration) {
    if (!db())
        return std::unexpected(DatabaseError::prepareFailed);
    // An UPDATE that matches no row also ends in SQLITE_DONE, so without the row a save would
    // report success and store nothing.
    if (!ensureSettingsRow(db()))
        return std::unexpected(DatabaseError::insertFailed);
    SqliteStatement update(db(), "UPDATE local_settings SET recordings_directory = ?, models_directory = ?, "
                                 "max_recording_age = ?, auto_cleanup = ?, save_audio_files = ?, "
                                 "updated_at = CURRENT_TIMESTAMP WHERE id = 1;");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    update.bindText(1, configuration.recordingsDirectory.toLocalFile());
    update.bindText(2, configuration.modelsDirectory.toLocalFile());
    update.bindReal(3, configuration.maxRecordingAge);
    update.bindBool(4, configuration.autoCleanup);
    update.bindBool(5, configuration.saveAudioFiles);
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}
