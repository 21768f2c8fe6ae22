/*
 * Keeps one on/off value from the settings row in memory, loaded by the first isEnabled call and
 * written through by setEnabled. Every path of setEnabled emits enabledChanged with the value now
 * in force, which can differ from the one asked for.
 */
#include "settings/UsageStatsSetting.h"

#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"
#include "storage/SqliteStatement.h"

#include <sqlite3.h>

UsageStatsSetting::UsageStatsSetting(DatabaseManager& database, QObject* parent)
    : QObject(parent), database_(database) {}

bool UsageStatsSetting::load(DatabaseManager& database) {
    if (!database.db())
        return true;
    SqliteStatement query(database.db(),
                          "SELECT COALESCE(stats_enabled, 1) FROM local_settings WHERE id = 1;");
    if (!query.isPrepared() || query.step() != SQLITE_ROW)
        return true;
    return query.int64(0) != 0;
}

bool UsageStatsSetting::isEnabled() {
    if (!cached_)
        cached_ = load(database_);
    return *cached_;
}

void UsageStatsSetting::setEnabled(bool on) {
    sqlite3* db = database_.db();
    if (!db) {
        Q_EMIT enabledChanged(isEnabled()); // a switch that already moved goes back
        return;
    }
    (void)ensureSettingsRow(db); // a row made with only its id takes the column defaults
    SqliteStatement update(db, "UPDATE local_settings SET stats_enabled = ?, updated_at = CURRENT_TIMESTAMP "
                               "WHERE id = 1;");
    if (update.isPrepared())
        update.bindBool(1, on);
    if (!update.isPrepared() || update.step() != SQLITE_DONE) {
        // Forgetting the kept answer makes isEnabled read the row again, so if switching off fails
        // while 1 is stored, the signal carries true and the switch goes back.
        cached_.reset();
        Q_EMIT enabledChanged(isEnabled());
        return;
    }
    cached_ = on;
    Q_EMIT enabledChanged(on);
}
