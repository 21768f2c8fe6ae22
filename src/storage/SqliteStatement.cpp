/*
 * Carries one SQLite statement from prepare through bind, step and column reads to finalize. A
 * failed prepare leaves a null handle, which step answers with SQLITE_MISUSE, so a loop that runs
 * while step gives SQLITE_ROW simply ends. The column readers apply to the row the last step
 * returned.
 */
#include "storage/SqliteStatement.h"

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::bindText(int position, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The UTF-8 bytes die when this call returns, before step reads them, so SQLITE_TRANSIENT is
    // needed.
    sqlite3_bind_text(statement_, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindOptionalText(int position, const std::optional<QString>& text) {
    if (text)
        bindText(position, *text);
    else
        bindNull(position);
}

void SqliteStatement::bindInt(int position, qint64 value) {
    sqlite3_bind_int64(statement_, position, value);
}

void SqliteStatement::bindReal(int position, double value) {
    sqlite3_bind_double(statement_, position, value);
}

void SqliteStatement::bindNull(int position) {
    sqlite3_bind_null(statement_, position);
}

int SqliteStatement::step() {
    return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE;
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the old bindings. Clearing them makes a parameter that is not bound
    // again NULL instead of the previous round's value.
    sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int SqliteStatement::type(int column) const {
    return sqlite3_column_type(statement_, column);
}

std::optional<QString> SqliteStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (data == nullptr)
        return std::nullopt;
    // The length is asked after sqlite3_column_text, so it counts the UTF-8 form. Passing it keeps
    // text with an embedded zero byte whole.
    return QString::fromUtf8(data, sqlite3_column_bytes(statement_, column));
}

QString SqliteStatement::textOr(int column, const QString& fallback) const {
    return text(column).value_or(fallback);
}

qint64 SqliteStatement::int64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}
