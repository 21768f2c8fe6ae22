#pragma once

#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

struct sqlite3;
struct SchemaStep;

// Success, or SQLite's message for what failed.
using SqlResult = std::expected<void, QString>;

// A database file that could not be used at start, and what became of it.
struct DatabaseRecovery {
    QString problem;               // why the file could not be used, for the log
    QString originalPath;          // where the file was
    std::optional<QString> keptAs; // where the old file is now; none when it could not be moved
    QString moveError;             // why it could not be moved; empty when it was
};

// A database file that could not be opened at start for a reason that may pass; the file is left as it is.
struct DatabaseOpenFailure {
    enum class Cause {
        inUse,       // busy or locked by another connection beyond the busy timeout
        diskFull,    // the file system has no room
        cannotWrite, // read-only file system or file, or no permission
        other,       // an I/O error or any other failure that does not mean damage
    };
    Cause cause;
    QString path;   // the database file
    QString detail; // SQLite's message, for the log and the dialog
};

// Owner of the program's one SQLite connection. Every store runs its own statements on db() from whatever
// thread it works on: the connection is serialized (full mutex), in write-ahead-journal mode, with foreign
// keys on and a busy timeout. Opening checks the file and brings its schema up to date with the schema
// steps, and seeds tool_settings when it is empty.
//
// A file that is damaged (not a database, truncated, failing the quick check or a schema step with a
// corruption code) is never worked around: it is moved aside with its companions under a dated name
// beside it and a new, empty database is started; recovery() tells what happened so the user can be told.
// Any other failure (busy, read-only, a full disk, I/O, permission) may pass: the file stays where it is,
// nothing is renamed, the connection stays closed and openFailure() says why; retryOpen() tries again.
class DatabaseManager {
public:
    // A connection to app.sqlite3 in folderPath; the folder is made when missing.
    explicit DatabaseManager(const QString& folderPath);
    // The same with another list of schema steps, for tests.
    DatabaseManager(const QString& folderPath, std::span<const SchemaStep> steps);
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // Null when the database could not be opened; never changes after construction. Never close it.
    sqlite3* db() const { return db_; }
    QString filePath() const { return filePath_; }

    // Set when the file found at start could not be used. Once it tells where that file was kept, a
    // retry never changes it.
    const std::optional<DatabaseRecovery>& recovery() const { return recovery_; }
    // Set while the file could not be opened for a reason that may pass.
    const std::optional<DatabaseOpenFailure>& openFailure() const { return openFailure_; }
    // Opens again after an open failure, as at start; true when the database is open now. Only before any
    // store is made over this connection.
    bool retryOpen();

    // Runs work as one transaction: everything it writes is committed together, or, when work or the
    // commit fails, nothing is. Work returns success or the message of what failed; the result is work's
    // failure, or that of BEGIN, COMMIT or ROLLBACK. The connection's own mutex is held from BEGIN to the
    // end, so statements of other threads wait and never land inside the transaction: work must not wait
    // for another thread that uses the database. A transaction inside work nests as a savepoint.
    SqlResult transaction(const std::function<SqlResult()>& work);

private:
    struct Problem {
        QString message;
        int code; // SQLite's extended result code; SQLITE_CORRUPT for a failed quick check
    };
    void open();
    std::optional<Problem> openAndPrepare();
    std::optional<Problem> failure(const QString& message) const;
    void closeConnection();
    std::expected<QString, QString> moveAside();
    SqlResult seedDefaultToolSettings();

    QString filePath_;
    std::vector<SchemaStep> steps_;
    sqlite3* db_ = nullptr;
    int lastFailureCode_ = 0; // of the last failed transaction, read before its rollback
    std::optional<DatabaseRecovery> recovery_;
    std::optional<DatabaseOpenFailure> openFailure_;
};
