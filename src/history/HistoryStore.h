#pragma once

#include "history/LocalTranscription.h"
#include "storage/DatabaseError.h"

#include <QList>
#include <QUuid>

#include <expected>
#include <optional>

class DatabaseManager;
class SqliteStatement;
struct sqlite3;

// The history rows (local_transcriptions) on the shared connection. Every operation runs synchronously
// on its caller's thread; the connection is serialized, so any thread may call. Keep bulk work (history
// loads) off the GUI thread.
class HistoryStore {
public:
    // The table is made by the schema steps when the connection opens.
    explicit HistoryStore(DatabaseManager& manager);
    virtual ~HistoryStore() = default;

    template <typename T> using Result = std::expected<T, DatabaseError>;

    virtual Result<void> saveTranscription(const LocalTranscription& record); // insert or replace by id
    virtual Result<QList<LocalTranscription>> getAllTranscriptions();         // newest first
    Result<QList<LocalTranscription>> getUnsyncedTranscriptions();
    virtual Result<void> deleteTranscription(const QUuid& id); // a missing id is no error
    // Every listed row in one statement: all of them or none.
    virtual Result<void> deleteTranscriptions(const QList<QUuid>& ids);
    Result<void> markTranscriptionsSynced(const QList<QUuid>& ids);

    // Reads a row of the column list that the queries select; none when the row cannot be read.
    static std::optional<LocalTranscription> transcriptionFromRow(const SqliteStatement& row);

private:
    sqlite3* db() const;
    Result<QList<LocalTranscription>> queryTranscriptions(const char* sql);

    DatabaseManager& manager_;
};
