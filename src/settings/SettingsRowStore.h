#pragma once

#include "settings/AudioSettings.h"
#include "storage/DatabaseError.h"
#include "storage/LanguageSettings.h"

#include <QDateTime>

#include <expected>
#include <optional>

class DatabaseManager;
struct sqlite3;

// The audio, language and usage-report columns of the single settings row (local_settings, id 1), on
// the shared connection. The row is made by the first save; reads before that give the defaults. Any
// thread may call.
class SettingsRowStore {
public:
    // The table is made by the schema steps when the connection opens.
    explicit SettingsRowStore(DatabaseManager& manager);

    template <typename T> using Result = std::expected<T, DatabaseError>;

    Result<AudioSettings> getAudioSettings();
    Result<void> saveAudioSettings(const AudioSettings& settings);
    Result<LanguageSettings> getLanguageSettings(); // "en" and false before the settings row exists
    Result<void> saveLanguageSettings(const QString& language, bool translateToEnglish);

    // Time of the last usage report.
    std::optional<QDateTime> getLastStatsSync();
    void setLastStatsSync(const QDateTime& time);

private:
    sqlite3* db() const;

    DatabaseManager& manager_;
};
