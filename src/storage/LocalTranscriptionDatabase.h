#pragma once

#include "history/LocalTranscription.h"
#include "models/ModelSelection.h"
#include "models/WhisperModel.h"
#include "storage/AudioSettings.h"
#include "storage/DatabaseError.h"
#include "storage/LanguageSettings.h"
#include "storage/LocalStorageConfiguration.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

class DatabaseManager;
struct sqlite3;
class SqliteStatement;

// The history, the local model catalogue, the single settings row, per-model language settings and the
// mode override, on the shared connection. Every operation runs synchronously on its caller's thread; the
// connection is serialized, so any thread may call. Keep bulk work (history loads) off the GUI thread.
class LocalTranscriptionDatabase {
public:
    static LocalTranscriptionDatabase& shared();

    // Creates and migrates the schema before returning, so the tables exist for the first operation.
    explicit LocalTranscriptionDatabase(DatabaseManager& manager);
    virtual ~LocalTranscriptionDatabase() = default;

    template <typename T> using Result = std::expected<T, DatabaseError>;

    // History rows.
    virtual Result<void> saveTranscription(const LocalTranscription& record); // insert or replace by id
    virtual Result<QList<LocalTranscription>> getAllTranscriptions();         // newest first
    Result<QList<LocalTranscription>> getUnsyncedTranscriptions();
    virtual Result<void> deleteTranscription(const QUuid& id); // a missing id is no error
    Result<void> markTranscriptionsSynced(const QList<QUuid>& ids);

    // Local model catalogue.
    Result<void> saveModel(const WhisperModel& model); // insert or replace by id
    Result<QList<WhisperModel>> getAllModels();        // ascending by name

    // Model selection in the settings row. Keys of the previous models:
    static constexpr const char* previousLocalModelKey = "previousLocalModel";
    static constexpr const char* previousCloudModelKey = "previousCloudModel";
    Result<void> saveSelectedModel(const QString& modelId, const QString& modelType,
                                   const std::optional<QByteArray>& modelData);
    Result<std::optional<ModelSelection>> getSelectedModel();
    Result<void> savePreviousModel(const QString& key, const QString& modelId, const QString& modelType,
                                   const std::optional<QByteArray>& modelData);
    Result<std::optional<ModelSelection>> getPreviousModel(const QString& key);

    Result<AudioSettings> getAudioSettings();
    Result<void> saveAudioSettings(const AudioSettings& settings);
    Result<LanguageSettings> getLanguageSettings(); // "en" and false before the settings row exists
    Result<void> saveLanguageSettings(const QString& language, bool translateToEnglish);
    Result<std::optional<LanguageSettings>> getModelLanguageSettings(const QString& modelId);
    Result<void> saveModelLanguageSettings(const QString& modelId, const QString& inputLanguage,
                                           bool translateToEnglish);

    // Time of the last usage report.
    std::optional<QDateTime> getLastStatsSync();
    void setLastStatsSync(const QDateTime& time);

    // The rewrite mode chosen by hand; at most one row.
    std::optional<QUuid> getSelectedModeOverride();
    bool saveSelectedModeOverride(const std::optional<QUuid>& modeId); // none clears it
    bool clearSelectedModeOverride();

    // Recordings folders and retention, kept in the settings row; none until first saved.
    Result<std::optional<LocalStorageConfiguration>> getStorageConfiguration();
    Result<void> saveStorageConfiguration(const LocalStorageConfiguration& configuration);

    // Schema steps; createTables is idempotent.
    void createTables();
    bool columnExists(const QString& table, const QString& column);
    void addColumnIfMissing(const QString& table, const QString& column, const QString& definition);

    // Row readers for the column lists that the queries select; none when the row cannot be read.
    static std::optional<LocalTranscription> transcriptionFromRow(const SqliteStatement& row);
    static std::optional<WhisperModel> modelFromRow(const SqliteStatement& row);

private:
    sqlite3* db() const;
    void executeStatement(const char* sql);
    void ensureSettingsRow();
    Result<QList<LocalTranscription>> queryTranscriptions(const char* sql);
    Result<void> saveModelSelection(const char* sql, const QString& modelId, const QString& modelType,
                                    const std::optional<QByteArray>& modelData);
    Result<std::optional<ModelSelection>> readModelSelection(const char* sql);

    DatabaseManager& manager_;
};
