/*
 * Keeps modes as rows of the SQLite table `modes`, with the two string lists packed as JSON text
 * in one column each. The constructor first tries to import the list held in the preferences, and
 * that import goes through saveMode like any later save. Both loading methods build their query on
 * one shared column list and decode rows with modeFromRow. Saving, loading and deleting give up
 * early when the connection is null.
 */
#include "modes/ModeDatabase.h"

#include "core/StoredValue.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace {

// The order matters: modeFromRow reads columns 0 to 5 by number and loadMode reads the two times
// at 6 and 7, so a column added in the middle shifts them all.
constexpr const char* selectColumns =
    "SELECT id, name, prompt, apps, websites, voice_trigger, created_at, updated_at FROM modes";

QString jsonList(const QStringList& list) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// NULL, unparsable text or JSON that is not an array gives an empty list. One element that is not
// a string discards the whole list: ["a", 1] gives an empty list, not "a" alone.
QStringList listFromJson(const unsigned char* text, int bytes) {
    if (!text)
        return {};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(text), bytes));
    QStringList list;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return {};
        list.append(value.toString());
    }
    return list;
}

// The text is fetched before the byte count because the fetch may convert the value, and the count
// must describe the converted UTF-8. NULL becomes a null string.
QString columnText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text),
                                    sqlite3_column_bytes(statement, column))
                : QString();
}

// The type is asked before the text is fetched, since a conversion would make the type unreliable.
// This keeps NULL apart from an empty string, which columnText alone would blur.
std::optional<QString> optionalColumnText(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return columnText(statement, column);
}

} // namespace

ModeDatabase::ModeDatabase(DatabaseManager& manager, UserDefaults& defaults)
    : manager_(manager), defaults_(defaults) {
    migrateFromUserDefaults();
}

sqlite3* ModeDatabase::db() const {
    return manager_.db();
}

void ModeDatabase::migrateFromUserDefaults() {
    if (defaults_.boolValue(QLatin1String(migrationCompletedKey), false))
        return;
    const std::optional<QJsonDocument> stored = defaults_.jsonValue(QLatin1String(legacyModesKey));
    if (!stored || !stored->isArray())
        return;
    QList<Mode> modes;
    // All entries are decoded before the first is saved. A single bad entry therefore leaves the
    // table untouched and the completed flag unset, and the next construction tries again.
    for (const QJsonValue& value : stored->array()) {
        std::optional<Mode> mode = value.isObject() ? Mode::fromJson(value.toObject()) : std::nullopt;
        if (!mode)
            return;
        modes.append(*mode);
    }
    // The index becomes the stored position, so the list order survives: the third mode is saved
    // with 2.
    for (int i = 0; i < modes.size(); ++i)
        saveMode(modes.at(i), i);
    defaults_.setValue(QLatin1String(migrationCompletedKey), true);
}

bool ModeDatabase::saveMode(const Mode& mode, std::optional<int> sortOrder) {
    if (!db())
        return false;
    const QString now = StoredValue::dateText(QDateTime::currentDateTimeUtc());
    // The old row must be read before the insert, because REPLACE deletes it along with its
    // creation time. A new mode, or a row without that time, gets the current time for both
    // columns.
    const std::optional<ModeWithTimestamps> stored = loadMode(mode.id);
    const QString createdAt = stored && stored->createdAt ? *stored->createdAt : now;
    SqliteStatement insert(db(),
                           "INSERT OR REPLACE INTO modes (id, name, prompt, apps, websites, created_at, "
                           "updated_at, is_default, sort_order, voice_trigger) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.isPrepared())
        return false;
    insert.bindText(1, StoredValue::uuidText(mode.id));
    insert.bindText(2, mode.name);
    insert.bindText(3, mode.prompt);
    insert.bindText(4, jsonList(mode.apps));
    insert.bindText(5, jsonList(mode.websites));
    insert.bindText(6, createdAt);
    insert.bindText(7, now);
    // Worked out from the name on each save; the queries in this class do not read it back.
    insert.bindBool(8, mode.name == QLatin1String("Voice") || mode.name == QLatin1String("Message"));
    // A save without a position stores 999, which sorts after positions 0 to 998; rows sharing a
    // position are ordered by creation time.
    insert.bindInt(9, sortOrder.value_or(unpositioned));
    // Blanks typed around a trigger are never spoken; a trigger of blanks only is none.
    const QString trigger = mode.voiceTrigger.value_or(QString()).trimmed();
    insert.bindOptionalText(10, trigger.isEmpty() ? std::nullopt : std::optional(trigger));
    // An insert returns no rows, so SQLITE_DONE is the one result that means success.
    return insert.step() == SQLITE_DONE;
}

QList<Mode> ModeDatabase::loadAllModes() {
    QList<Mode> modes;
    if (!db())
        return modes;
    const QByteArray sql = QByteArray(selectColumns) + " ORDER BY sort_order ASC, created_at ASC";
    sqlite3_stmt* statement = nullptr;
    // Finalizing after a failed prepare is harmless, as SQLite ignores a null statement.
    if (sqlite3_prepare_v2(db(), sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return modes;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (std::optional<Mode> mode = modeFromRow(statement))
            modes.append(std::move(*mode));
    }
    sqlite3_finalize(statement);
    return modes;
}

std::optional<ModeWithTimestamps> ModeDatabase::loadMode(const QUuid& id) {
    if (!db())
        return std::nullopt;
    const QByteArray sql = QByteArray(selectColumns) + " WHERE id = ?";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db(), sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    const QByteArray idText = StoredValue::uuidText(id).toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the id text. The length passed is in
    // bytes, not characters.
    sqlite3_bind_text(statement, 1, idText.constData(), int(idText.size()), SQLITE_TRANSIENT);
    std::optional<ModeWithTimestamps> result;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        if (std::optional<Mode> mode = modeFromRow(statement))
            result =
                ModeWithTimestamps{*mode, optionalColumnText(statement, 6), optionalColumnText(statement, 7)};
    }
    // Column text pointers die with the statement, so the row has to be turned into strings before
    // this call.
    sqlite3_finalize(statement);
    return result;
}

bool ModeDatabase::deleteMode(const QUuid& id) {
    if (!db())
        return false;
    SqliteStatement remove(db(), "DELETE FROM modes WHERE id = ?");
    if (!remove.isPrepared())
        return false;
    remove.bindText(1, StoredValue::uuidText(id));
    return remove.step() == SQLITE_DONE;
}

std::optional<Mode> ModeDatabase::modeFromRow(sqlite3_stmt* statement) {
    // A NULL or malformed id (written by something else) skips the row.
    const std::optional<QUuid> id = StoredValue::parseUuid(columnText(statement, 0));
    if (!id)
        return std::nullopt;
    Mode mode{.id = *id,
              .name = columnText(statement, 1),
              .prompt = columnText(statement, 2),
              .apps = listFromJson(sqlite3_column_text(statement, 3), sqlite3_column_bytes(statement, 3)),
              .websites = listFromJson(sqlite3_column_text(statement, 4), sqlite3_column_bytes(statement, 4)),
              .voiceTrigger = std::nullopt};
    // An empty stored trigger is no trigger, as the editor writes it.
    if (std::optional<QString> trigger = optionalColumnText(statement, 5); trigger && !trigger->isEmpty())
        mode.voiceTrigger = trigger;
    return mode;
}
