/*
 * Reads and writes the local_transcriptions table through prepared SQLite statements, reporting
 * failures as DatabaseError values. Both reading methods run their SELECT through
 * queryTranscriptions, which turns each result row into a record with transcriptionFromRow.
 * Writing and reading share one column list and go by position, so a change to that list has to be
 * carried into the bindings and the reader alike. The sync flag stays outside the list: it is used
 * to select unsynced rows and set by markTranscriptionsSynced, but is not part of a record.
 */
#include "history/HistoryStore.h"

#include "core/StoredValue.h"
#include "storage/DatabaseManager.h"
#include "storage/SqliteStatement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

namespace {

// Named columns rather than "SELECT *": the reader goes by position, and a table that was altered by hand
// must not shift them.
#define TRANSCRIPTION_COLUMNS                                                                                \
    "id, text, audio_file_url, duration, language, model_used, created_at, updated_at, enhancement_prompt, " \
    "enhanced_text, application_context, website_context, tags, is_favorite, source"

// Serves both the tags column and the id lists that json_each unpacks again inside SQL.
QString compactJson(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array gives an empty list. One element that is not a string discards the
// rest as well: ["a", 1] yields no tags, not just "a".
QStringList decodeTags(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QStringList tags;
    for (const QJsonValue& element : document.array()) {
        if (!element.isString())
            return {};
        tags << element.toString();
    }
    return tags;
}

} // namespace

HistoryStore::HistoryStore(DatabaseManager& manager) : manager_(manager) {}

sqlite3* HistoryStore::db() const {
    return manager_.db();
}

// An entry whose key is already in the table is replaced whole: SQLite deletes the old row and
// inserts a new one, so sync, which is not listed, returns to its column default.
HistoryStore::Result<void> HistoryStore::saveTranscription(const LocalTranscription& record) {
    SqliteStatement insert(db(), "INSERT OR REPLACE INTO local_transcriptions (" TRANSCRIPTION_COLUMNS ")\n"
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    if (!insert.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // Parameters count from 1 and result columns from 0, both in the order of
    // TRANSCRIPTION_COLUMNS: tags are bound as 13 here and read as column 12 in
    // transcriptionFromRow.
    insert.bindText(1, StoredValue::uuidText(record.id));
    insert.bindText(2, record.text);
    insert.bindOptionalText(3, StoredValue::pathText(record.audioFileURL));
    insert.bindReal(4, record.duration);
    insert.bindText(5, record.language);
    insert.bindText(6, record.modelUsed);
    insert.bindText(7, StoredValue::dateText(record.createdAt));
    insert.bindText(8, StoredValue::dateText(record.updatedAt));
    insert.bindOptionalText(9, record.enhancementPrompt);
    insert.bindOptionalText(10, record.enhancedText);
    insert.bindOptionalText(11, record.applicationContext);
    insert.bindOptionalText(12, record.websiteContext);
    insert.bindText(13, compactJson(QJsonArray::fromStringList(record.tags)));
    insert.bindBool(14, record.isFavorite);
    insert.bindText(15, toRawValue(record.source));
    if (insert.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}

// Newest first, the order in which HistoryIndex expects its records. SQLite sorts by the stored
// created_at value, before any date is parsed.
HistoryStore::Result<QList<LocalTranscription>> HistoryStore::getAllTranscriptions() {
    return queryTranscriptions("SELECT " TRANSCRIPTION_COLUMNS
                               " FROM local_transcriptions ORDER BY created_at DESC;");
}

// Without an ORDER BY the order of the result is unspecified, so callers must not depend on it.
HistoryStore::Result<QList<LocalTranscription>> HistoryStore::getUnsyncedTranscriptions() {
    return queryTranscriptions("SELECT " TRANSCRIPTION_COLUMNS " FROM local_transcriptions WHERE sync = 0;");
}

// sql has to select exactly TRANSCRIPTION_COLUMNS, because the rows are decoded by position. On a
// failed read the records gathered so far are dropped and just the error is returned.
HistoryStore::Result<QList<LocalTranscription>> HistoryStore::queryTranscriptions(const char* sql) {
    SqliteStatement query(db(), sql);
    if (!query.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    QList<LocalTranscription> records;
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        auto record = transcriptionFromRow(query);
        // A row without a usable id or text is left out and does not fail the read, so the result
        // can be shorter than the table.
        if (!record)
            continue;
        // Neighbouring rows mostly repeat these; sharing one copy saves memory and makes copies of the
        // records cheaper.
        if (!records.isEmpty()) {
            // Qt strings and lists are implicitly shared, so assigning an equal value swaps in the
            // previous record's buffer; in a run of rows with the same language, all end up on the
            // first one's copy. The reference must not be used after the append below, which may
            // reallocate the list.
            const LocalTranscription& previous = records.constLast();
            if (record->language == previous.language)
                record->language = previous.language;
            if (record->modelUsed == previous.modelUsed)
                record->modelUsed = previous.modelUsed;
            if (record->tags == previous.tags)
                record->tags = previous.tags;
        }
        records.append(std::move(*record));
    }
    // A read that stops half-way (a corrupt page, an I/O error) must not pass for the whole history.
    if (result != SQLITE_DONE)
        return std::unexpected(DatabaseError::queryFailed);
    return records;
}

// The id and the text are required; the other fields fall back to a default or stay absent, so one
// damaged column does not cost the entry.
std::optional<LocalTranscription> HistoryStore::transcriptionFromRow(const SqliteStatement& row) {
    const auto idText = row.text(0);
    const auto id = idText ? StoredValue::parseUuid(*idText) : std::nullopt;
    const auto text = row.text(1);
    if (!id || !text)
        return std::nullopt;
    // Taken once per row, so an entry with neither date readable gets the same instant for
    // createdAt and updatedAt.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto dateAt = [&](int column) {
        const auto stored = row.text(column);
        return stored ? StoredValue::parseDate(*stored).value_or(now) : now;
    };
    // Just the exact text "local" gives the local source, and any other value reads as remote.
    // Likewise a favourite is a stored 1 and no other number.
    return LocalTranscription{
        .id = *id,
        .text = *text,
        .audioFileURL = StoredValue::parsePath(row.text(2)),
        .duration = row.real(3),
        .language = row.textOr(4, "en"),
        .modelUsed = row.textOr(5, "unknown"),
        .createdAt = dateAt(6),
        .updatedAt = dateAt(7),
        .enhancementPrompt = row.text(8),
        .enhancedText = row.text(9),
        .applicationContext = row.text(10),
        .websiteContext = row.text(11),
        .tags = decodeTags(row.textOr(12, "[]")),
        .isFavorite = row.int64(13) == 1,
        .source =
            row.textOr(14, "remote") == u"local" ? TranscriptionSource::local : TranscriptionSource::remote,
    };
}

// An id that matches no row still counts as success, since the statement then also finishes with
// SQLITE_DONE. The one bound value fills both uses of ?1.
HistoryStore::Result<void> HistoryStore::deleteTranscription(const QUuid& id) {
    // Rows of earlier versions may hold the id in lower case; both forms keep the key's index in use.
    SqliteStatement remove(db(), "DELETE FROM local_transcriptions WHERE id IN (?1, lower(?1));");
    if (!remove.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    remove.bindText(1, StoredValue::uuidText(id));
    if (remove.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::deleteFailed);
    return {};
}

HistoryStore::Result<void> HistoryStore::deleteTranscriptions(const QList<QUuid>& ids) {
    if (ids.isEmpty())
        return {};
    // json_each unpacks one bound array into rows, so the statement text stays the same for any
    // number of ids. Two ids give four candidates, each as written and in lower case; repeated
    // values do no harm inside IN.
    SqliteStatement remove(db(),
                           "DELETE FROM local_transcriptions WHERE id IN (SELECT value FROM json_each(?1) "
                           "UNION ALL SELECT lower(value) FROM json_each(?1));");
    if (!remove.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    QJsonArray texts;
    for (const QUuid& id : ids)
        texts.append(StoredValue::uuidText(id));
    remove.bindText(1, compactJson(texts));
    if (remove.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::deleteFailed);
    return {};
}

// Ids that are not in the table are passed over, and marking an entry twice changes nothing
// further. An empty list succeeds without touching the database.
HistoryStore::Result<void> HistoryStore::markTranscriptionsSynced(const QList<QUuid>& ids) {
    if (ids.isEmpty())
        return {};
    // One statement for the whole list: it is atomic on its own, so no transaction on the shared
    // connection can swallow (or roll back) statements that other threads run meanwhile.
    SqliteStatement update(db(), "UPDATE local_transcriptions SET sync = 1 "
                                 "WHERE id IN (SELECT value FROM json_each(?1) "
                                 "UNION ALL SELECT lower(value) FROM json_each(?1));");
    if (!update.isPrepared())
        return std::unexpected(DatabaseError::prepareFailed);
    // Uses the same text form as saveTranscription, because SQLite compares the ids as text; the
    // lower() half of the query covers rows stored in lower case.
    QJsonArray texts;
    for (const QUuid& id : ids)
        texts.append(StoredValue::uuidText(id));
    update.bindText(1, compactJson(texts));
    if (update.step() != SQLITE_DONE)
        return std::unexpected(DatabaseError::insertFailed);
    return {};
}
