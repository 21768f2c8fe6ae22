#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sqlite3.h>

// One prepared statement on a connection, finalized when it goes out of scope. Text is bound so that
// SQLite takes its own copy.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isPrepared() const { return statement_ != nullptr; }

    // Positions start at 1, as in SQLite.
    void bindText(int position, const QString& text);
    void bindOptionalText(int position, const std::optional<QString>& text); // NULL when absent
    void bindInt(int position, qint64 value);
    void bindReal(int position, double value);
    void bindBool(int position, bool value) { bindInt(position, value ? 1 : 0); }
    void bindNull(int position);

    int step(); // SQLITE_ROW, SQLITE_DONE or an error code
    void reset();

    // Column readers for the current row; columns start at 0.
    bool isNull(int column) const;
    int type(int column) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    std::optional<QString> text(int column) const; // nothing for NULL
    QString textOr(int column, const QString& fallback) const;
    qint64 int64(int column) const;
    double real(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
};
