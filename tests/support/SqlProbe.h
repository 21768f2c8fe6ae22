#pragma once
// Raw SQL access for storage tests: build fixture databases and look at what the stores wrote.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include <sqlite3.h>

class SqlProbe {
public:
    explicit SqlProbe(sqlite3* db) : db_(db) {}
    // Opens its own connection to a file, for fixtures made before the program touches it. A running
    // program may hold the file's write lock for a moment: the probe waits for it rather than failing.
    explicit SqlProbe(const QString& path) : owned_(true) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~SqlProbe() {
        if (owned_)
            sqlite3_close(db_);
    }

    sqlite3* handle() const { return db_; }

    bool exec(const QString& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
        sqlite3_free(error);
        return rc == SQLITE_OK;
    }

    // Every row of a query, each row's columns joined with "|" (NULL shows as "NULL").
    QStringList rows(const QString& sql) {
        QStringList result;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return {"PREPARE FAILED"};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                columns << (text ? QString::fromUtf8(text) : QString("NULL"));
            }
            result << columns.join('|');
        }
        sqlite3_finalize(statement);
        return result;
    }

    // Waits, with the event loop running, until the query gives these rows (another process is still
    // writing them); the last rows read.
    QStringList rowsOnceThere(const QString& sql, const QStringList& expected, int timeoutMs = 20000) {
        QStringList found;
        static_cast<void>(QTest::qWaitFor([&] { return (found = rows(sql)) == expected; }, timeoutMs));
        return found;
    }

    QString value(const QString& sql) {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QString() : r.first();
    }

    QStringList tables() { return rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"); }
    QStringList indexes() {
        return rows(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name");
    }
    QStringList columns(const QString& table) {
        return rows("SELECT name FROM pragma_table_info('" + table + "')");
    }

private:
    sqlite3* db_ = nullptr;
    bool owned_ = false;
};

inline QString databasePath() {
    return QDir::home().filePath(".corvellan/app.sqlite3");
}
