#pragma once

#include "modes/Mode.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class DatabaseManager;
class UserDefaults;
struct sqlite3;
struct sqlite3_stmt;

// One stored mode with its stored times as found in the table. It counts as its mode: equality and JSON
// ignore the times.
struct ModeWithTimestamps {
    Mode mode;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    QUuid id() const { return mode.id; }
    bool operator==(const ModeWithTimestamps& other) const { return mode == other.mode; }
};

// The modes in the table `modes` of the shared connection (made by the schema steps). Failures show only
// as false, an empty list or nothing; nothing is logged. Any thread may call.
class ModeDatabase {
public:
    static constexpr auto legacyModesKey = "userModes";
    static constexpr auto migrationCompletedKey = "ModesDatabaseMigrationCompleted";
    static constexpr int unpositioned = 999;

    // Imports the older list from the preferences once.
    ModeDatabase(DatabaseManager& manager, UserDefaults& defaults);

    void migrateFromUserDefaults();
    // Inserts or replaces the mode's row; the first save's creation time is kept.
    bool saveMode(const Mode& mode, std::optional<int> sortOrder = std::nullopt);
    // Ordered by position, then creation time; rows that do not decode are skipped.
    QList<Mode> loadAllModes();
    std::optional<ModeWithTimestamps> loadMode(const QUuid& id);
    // True also when no row had the id.
    bool deleteMode(const QUuid& id);

    // The current row of a statement whose columns are id, name, prompt, apps, websites, voice_trigger.
    static std::optional<Mode> modeFromRow(sqlite3_stmt* statement);

private:
    sqlite3* db() const;

    DatabaseManager& manager_;
    UserDefaults& defaults_;
};
