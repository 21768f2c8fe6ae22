#include "storage/DatabaseManager.h"

#include "core/StoredValue.h"
#include "platform/PrivateFiles.h"
#include "storage/DataFolder.h"
#include "storage/SchemaSteps.h"
#include "storage/SqliteStatement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>
#include <QtDebug>

#include <sqlite3.h>

#include <filesystem>

namespace {

struct DefaultToolSetting {
    const char* toolId;
    const char* voiceKey;
    int isEnabled;
    int includeSources;
};

constexpr DefaultToolSetting defaultToolSettings[] = {
    {"perplexity", "perplexity", 0, 1}, {"assistant", "assistant", 0, 0},
    {"ai_edit", "edit", 0, 0},          {"fast_mode", "", 0, 0},
    {"return_mode", "", 0, 0},
};

} // namespace

DatabaseManager::DatabaseManager(const QString& folderPath) : DatabaseManager(folderPath, schemaSteps()) {}

DatabaseManager::DatabaseManager(const QString& folderPath, std::span<const SchemaStep> steps)
    : steps_(steps.begin(), steps.end()) {
    filePath_ = QDir(folderPath).filePath("app.sqlite3");
    if (auto made = PrivateFiles::makeFolder(folderPath); !made)
        qWarning().noquote() << "***** ERROR: Failed to create .corvellan directory: " + made.error() +
                                    " *****";
    qInfo().noquote() << "***** DATABASE PATH: " + filePath_ + " *****";
    open();
}

DatabaseManager::~DatabaseManager() {
    sqlite3_close(db_);
}

bool DatabaseManager::retryOpen() {
    if (db_)
        return true;
    openFailure_.reset();
    open();
    return db_ != nullptr;
}

namespace {

// Damage is the only reason to set a file aside; every other failure may pass and leaves it alone.
// Before anything is written: SQLite gives the journals and the shared-memory index the mode of the
// database file, so they are made private along with it. Only the modes change.
void makeFilesPrivate(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (auto narrowed = PrivateFiles::narrowFile(file + QLatin1String(suffix)); !narrowed)
            qWarning().noquote() << "[DatabaseManager]" << narrowed.error();
    }
}

bool meansDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

DatabaseOpenFailure::Cause causeOf(int code, const QString& folder) {
    // A full disk often shows as an I/O error (the shared-memory index cannot grow, say).
    constexpr qint64 nearlyFull = 1 << 20;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseOpenFailure::Cause::inUse;
    case SQLITE_FULL:
        return DatabaseOpenFailure::Cause::diskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return DatabaseOpenFailure::Cause::cannotWrite;
    default: {
        const QStorageInfo volume(folder);
        return volume.isValid() && volume.bytesAvailable() < nearlyFull ? DatabaseOpenFailure::Cause::diskFull
                                                                        : DatabaseOpenFailure::Cause::other;
    }
    }
}

} // namespace

void DatabaseManager::open() {
    const std::optional<Problem> problem = openAndPrepare();
    if (!problem)
        return;
    closeConnection();
    if (!meansDamage(problem->code)) {
        qWarning().noquote() << "[DatabaseManager] The database cannot be opened now, and is left as it is:"
                             << problem->message;
        openFailure_ =
            DatabaseOpenFailure{.cause = causeOf(problem->code, QFileInfo(filePath_).absolutePath()),
                                .path = filePath_,
                                .detail = problem->message};
        return;
    }
    qWarning().noquote() << "[DatabaseManager] The database cannot be used:" << problem->message;
    // Once the user's damaged file was kept somewhere, that is the place to tell of: a file found damaged
    // at a retry is the new database begun after it, not the user's data.
    const bool firstKept = !recovery_ || !recovery_->keptAs;
    if (firstKept)
        recovery_ = DatabaseRecovery{
            .problem = problem->message, .originalPath = filePath_, .keptAs = std::nullopt, .moveError = {}};
    auto moved = moveAside();
    if (!moved) {
        // Nothing is deleted and nothing new is started over the old bytes: the program runs without a
        // database until the file is dealt with.
        qWarning().noquote() << "[DatabaseManager] Could not move the database aside:" << moved.error();
        if (firstKept)
            recovery_->moveError = moved.error();
        return;
    }
    qWarning().noquote() << "[DatabaseManager] The old database was kept as" << *moved;
    if (firstKept)
        recovery_->keptAs = *moved;
    if (const std::optional<Problem> again = openAndPrepare()) {
        qWarning().noquote() << "[DatabaseManager] A new database cannot be used either:" << again->message;
        closeConnection();
        if (!meansDamage(again->code))
            openFailure_ =
                DatabaseOpenFailure{.cause = causeOf(again->code, QFileInfo(filePath_).absolutePath()),
                                    .path = filePath_,
                                    .detail = again->message};
    }
}

std::optional<DatabaseManager::Problem> DatabaseManager::failure(const QString& message) const {
    return Problem{.message = message, .code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM};
}

std::optional<DatabaseManager::Problem> DatabaseManager::openAndPrepare() {
    const int result =
        sqlite3_open_v2(QFile::encodeName(filePath_).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // A file that cannot even be opened (a missing folder, no permission) is not damaged.
        return Problem{.message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString("out of memory"),
                       .code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM};
    }
    makeFilesPrivate(filePath_);
    // Settings of the connection only; they write nothing.
    for (const char* pragma : {"PRAGMA busy_timeout = 5000;", "PRAGMA foreign_keys = ON;"}) {
        if (auto set = executeSql(db_, pragma); !set)
            return failure(set.error());
    }
    {
        // Checked before anything is written, so a damaged file is moved aside as it was found.
        SqliteStatement check(db_, "PRAGMA quick_check(4);");
        if (!check.isPrepared() || check.step() != SQLITE_ROW)
            return failure(QString::fromUtf8(sqlite3_errmsg(db_)));
        QStringList findings{check.textOr(0, "")};
        if (findings.first() != "ok") {
            while (check.step() == SQLITE_ROW)
                findings << check.textOr(0, "");
            return Problem{.message = "integrity check: " + findings.join("; "), .code = SQLITE_CORRUPT};
        }
    }
    // A file the program may not write (a read-only file system or file) opens for reading only; every
    // save would fail later.
    if (sqlite3_db_readonly(db_, "main") == 1)
        return Problem{.message = "the file is open for reading only", .code = SQLITE_READONLY};
    {
        // Finalized before the schema steps: a journal-mode statement left open keeps the switch to the
        // write-ahead journal from taking effect for the statements that follow.
        SqliteStatement journal(db_, "PRAGMA journal_mode=WAL;");
        if (journal.step() != SQLITE_ROW)
            return failure(QString::fromUtf8(sqlite3_errmsg(db_)));
    }
    // A failed transaction rolls back, which clears the connection's error code; the code is read
    // before that.
    const auto failed = [this](const QString& message) {
        return Problem{.message = message,
                       .code = lastFailureCode_ ? lastFailureCode_ : sqlite3_extended_errcode(db_)};
    };
    lastFailureCode_ = 0;
    if (auto applied = applySchemaSteps(*this, steps_); !applied)
        return failed(applied.error());
    if (auto seeded = seedDefaultToolSettings(); !seeded)
        return failed(seeded.error());
    return std::nullopt;
}

void DatabaseManager::closeConnection() {
    if (!db_)
        return;
    // A damaged file keeps its write-ahead journal as it is: folding it in on close would change the
    // bytes that are about to be kept.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

std::expected<QString, QString> DatabaseManager::moveAside() {
    const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd'T'HH-mm-ss");
    const QStringList companions = {"-wal", "-shm", "-journal"};
    const auto taken = [&](const QString& base) {
        if (QFileInfo::exists(base))
            return true;
        for (const QString& suffix : companions) {
            if (QFileInfo::exists(base + suffix))
                return true;
        }
        return false;
    };
    QString target = filePath_ + ".corrupt-" + stamp;
    for (int n = 2; taken(target); ++n)
        target = filePath_ + ".corrupt-" + stamp + "-" + QString::number(n);

    // The main file first: once it is gone, opening the path starts afresh. A companion left behind would
    // be read into the new database, so its failure stops the new start too.
    const auto move = [](const QString& from, const QString& to) -> SqlResult {
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                                error);
        if (error)
            return std::unexpected(QString("%1: %2").arg(from, QString::fromStdString(error.message())));
        return {};
    };
    if (auto moved = move(filePath_, target); !moved)
        return std::unexpected(moved.error());
    for (const QString& suffix : companions) {
        if (!QFileInfo::exists(filePath_ + suffix))
            continue;
        if (auto moved = move(filePath_ + suffix, target + suffix); !moved)
            return std::unexpected(QString("the file itself was moved to %1, but not its companion %2")
                                       .arg(target, moved.error()));
    }
    return target;
}

SqlResult DatabaseManager::transaction(const std::function<SqlResult()>& work) {
    if (!db_)
        return std::unexpected(QString("the database is not open"));
    sqlite3_mutex* mutex = sqlite3_db_mutex(db_);
    sqlite3_mutex_enter(mutex);
    // The mutex is recursive: a transaction already open here is this thread's own.
    const bool nested = !sqlite3_get_autocommit(db_);
    SqlResult result = executeSql(db_, nested ? "SAVEPOINT nested;" : "BEGIN IMMEDIATE;");
    if (!result)
        lastFailureCode_ = sqlite3_extended_errcode(db_);
    if (result) {
        result = work();
        if (result)
            result = executeSql(db_, nested ? "RELEASE nested;" : "COMMIT;");
        if (!result)
            lastFailureCode_ = sqlite3_extended_errcode(db_);
        // Some failures end the transaction by themselves; only an open one is rolled back.
        if (!result && !sqlite3_get_autocommit(db_)) {
            if (auto undone = executeSql(db_, nested ? "ROLLBACK TO nested; RELEASE nested;" : "ROLLBACK;");
                !undone)
                result = std::unexpected(result.error() + "; rollback failed: " + undone.error());
        }
    }
    sqlite3_mutex_leave(mutex);
    return result;
}

SqlResult DatabaseManager::seedDefaultToolSettings() {
    // Seeded on every start when empty, not by a schema step: emptying the table restores the defaults.
    return transaction([this]() -> SqlResult {
        SqliteStatement count(db_, "SELECT COUNT(*) FROM tool_settings;");
        if (count.step() != SQLITE_ROW)
            return std::unexpected(QString::fromUtf8(sqlite3_errmsg(db_)));
        if (count.int64(0) != 0)
            return {};
        for (const DefaultToolSetting& row : defaultToolSettings) {
            SqliteStatement insert(db_, "INSERT INTO tool_settings (id, tool_id, voice_key, is_enabled, "
                                        "include_sources, created_at, updated_at)\n"
                                        "VALUES (?, ?, ?, ?, ?, ?, ?);");
            if (!insert.isPrepared())
                return std::unexpected(QString::fromUtf8(sqlite3_errmsg(db_)));
            const QString now = StoredValue::dateText(QDateTime::currentDateTimeUtc());
            insert.bindText(1, StoredValue::uuidText(QUuid::createUuid()));
            insert.bindText(2, QString::fromUtf8(row.toolId));
            insert.bindText(3, QString::fromUtf8(row.voiceKey));
            insert.bindInt(4, row.isEnabled);
            insert.bindInt(5, row.includeSources);
            insert.bindText(6, now);
            insert.bindText(7, now);
            if (insert.step() != SQLITE_DONE)
                return std::unexpected(
                    QString("the default tool setting %1: %2")
                        .arg(QString::fromUtf8(row.toolId), QString::fromUtf8(sqlite3_errmsg(db_))));
        }
        return {};
    });
}
