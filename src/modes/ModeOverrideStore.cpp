/*
 * Reads, replaces and deletes the hand-picked mode in selected_mode_override, storing its id as
 * text. The public methods check for a connection first and report failure through their return
 * value, with a log line for some of the causes. Saving runs the clearing method and an insert
 * inside one transaction.
 */
#include "modes/ModeOverrideStore.h"

#include "core/OldLoggingService.h"
#include "core/StoredValue.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

#include <QDateTime>

#include <sqlite3.h>

namespace {

constexpr const char* noConnectionForModeOverride = "ERROR: No database connection for mode override";

} // namespace

ModeOverrideStore::ModeOverrideStore(DatabaseManager& manager, OldLoggingService& log)
    : manager_(manager), log_(log) {}

void ModeOverrideStore::logModeOverride(const char* function, const QString& message) {
    log_.log(message, QStringLiteral("APP"), QString::fromLatin1(function));
}

// Asked of the manager at each use, so this class holds no connection pointer of its own that
// could go stale.
sqlite3* ModeOverrideStore::db() const {
    return manager_.db();
}

bool ModeOverrideStore::clearSelectedModeOverride() {
    constexpr const char* function = "clearSelectedModeOverride()";
    if (!db()) {
        logModeOverride(function, noConnectionForModeOverride);
        return false;
    }
    // No WHERE clause: every row goes. Deleting from an empty table also ends in SQLITE_DONE, so
    // clearing when nothing is stored succeeds.
    SqliteStatement remove(db(), "DELETE FROM selected_mode_override");
    if (!remove.isPrepared()) {
        logModeOverride(function, "ERROR: Failed to prepare mode override delete statement");
        return false;
    }
    if (remove.step() != SQLITE_DONE)
        return false;
    logModeOverride(function, "Mode override cleared");
    return true;
}

// Deletes before it inserts, which keeps the table at one row. getSelectedModeOverride depends on
// that, since it reads with LIMIT 1 and no ordering.
bool ModeOverrideStore::saveSelectedModeOverride(const std::optional<QUuid>& modeId) {
    constexpr const char* function = "saveSelectedModeOverride(modeId:)";
    if (!db()) {
        logModeOverride(function, noConnectionForModeOverride);
        return false;
    }
    // The clearing and the new row go together: a failed insert keeps the override that was there.
    const QString idText = modeId ? StoredValue::uuidText(*modeId) : QString();
    const SqlResult saved = manager_.transaction([&]() -> SqlResult {
        if (!clearSelectedModeOverride())
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(db())));
        // Without an id the delete was the whole job, and the empty result counts as success.
        if (!modeId)
            return {};
        SqliteStatement insert(db(), "INSERT INTO selected_mode_override (mode_id, created_at, updated_at)\n"
                                     "VALUES (?, ?, ?)");
        if (!insert.isPrepared()) {
            logModeOverride(function, "ERROR: Failed to prepare mode override insert statement");
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(db())));
        }
        const QString now = StoredValue::dateText(QDateTime::currentDateTimeUtc());
        // SQLite numbers its parameters from 1. Both dates get the same value because the row is
        // always new, never updated in place.
        insert.bindText(1, idText);
        insert.bindText(2, now);
        insert.bindText(3, now);
        // The error text is read at once, before another call on this connection can replace it.
        if (insert.step() != SQLITE_DONE)
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(db())));
        return {};
    });
    if (!saved)
        return false;
    // Logged only after the transaction has succeeded. Without an id there is nothing to add, as
    // the clearing has already logged itself.
    if (modeId)
        logModeOverride(function, "Mode override saved: " + idText);
    return true;
}

std::optional<QUuid> ModeOverrideStore::getSelectedModeOverride() {
    constexpr const char* function = "getSelectedModeOverride()";
    if (!db()) {
        logModeOverride(function, noConnectionForModeOverride);
        return std::nullopt;
    }
    SqliteStatement query(db(), "SELECT mode_id FROM selected_mode_override LIMIT 1");
    // An empty table and a failed step look the same to the caller, as does a missing connection:
    // no override.
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    const QString stored = query.textOr(0, "");
    logModeOverride(function, "Mode override loaded: " + stored);
    return StoredValue::parseUuid(stored);
}
