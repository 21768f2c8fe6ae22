#pragma once

#include <QString>

struct sqlite3;

// Owner of the program's one SQLite connection. Every store runs its own statements on db() from whatever
// thread it works on: the connection is serialized (full mutex) and in write-ahead-journal mode. The
// constructor creates the tables that belong to no other store, files and tool_settings, and seeds
// tool_settings when it is empty.
class DatabaseManager {
public:
    // The connection to ~/.corvellan/app.sqlite3, opened on first use.
    static DatabaseManager& shared();

    // A connection to app.sqlite3 in folderPath; the folder is made when missing.
    explicit DatabaseManager(const QString& folderPath);
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // Null when the database could not be opened; never changes after construction. Never close it.
    sqlite3* db() const { return db_; }
    QString filePath() const { return filePath_; }

private:
    void createTables();
    void seedDefaultToolSettings();

    QString filePath_;
    sqlite3* db_ = nullptr;
};
