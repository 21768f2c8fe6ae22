/*
 * Puts damaged, locked or otherwise unusable database files in place and checks what opening them
 * leaves on disk and in the manager. A damaged file is moved aside under a dated name and a new
 * database takes its place, which recovery() reports. A lock or a failing schema step leaves the
 * file where it is, and openFailure() gives the reason while there is no connection; retryOpen()
 * then tries again on the same manager. The files are compared byte by byte, so whoever wrote them
 * has to be closed before they are read.
 */
#include "history/HistoryStore.h"
#include "storage/DatabaseManager.h"
#include "storage/SchemaSteps.h"

#include "support/SqlProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The tests write to databasePath() and open this folder, so both have to mean the same place.
QString folder() {
    return QDir::home().filePath(".corvellan");
}

// A missing or unreadable file gives empty bytes, just like an empty one, so two equal results
// prove something only if one is known to hold data.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folder first, since a test may write before any manager has created it. The file is
// closed on return, so a manager opened next sees all the bytes.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

LocalTranscription entry(const QString& text) {
    // Whole seconds, as the table keeps them.
    const QDateTime now(QDate(2026, 3, 1), QTime(14, 5, 9), Qt::UTC);
    return {.id = QUuid::createUuid(),
            .text = text,
            .modelUsed = "m",
            .createdAt = now,
            .updatedAt = now,
            .source = TranscriptionSource::local};
}

// A real database with enough history to span many pages, closed so that everything is in the main file.
void writeRealDatabase() {
    DatabaseManager manager(folder());
    HistoryStore history(manager);
    // The texts alone come to 44,720 characters, from 17 * 8 for entry 0 to 19 * 8 for entry 299.
    // With ids and the other columns that passes the twelve pages of 4096 bytes which the
    // overwritten page below needs.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(history.saveTranscription(entry(QString("words of entry %1 ").arg(i).repeated(8))));
}

// One way to spoil the database. make leaves a file at databasePath(), and name becomes part of
// the test's name.
struct Damage {
    const char* name;
    std::function<void()> make;
};

const std::vector<Damage> damages = {
    {"garbage bytes",
     [] { ASSERT_TRUE(writeAll(databasePath(), QByteArray("not a database at all ").repeated(300))); }},
    {"truncated to half",
     [] {
         writeRealDatabase();
         QFile file(databasePath());
         // The beginning survives, so the file still has the header of a database and only its
         // later pages are missing.
         ASSERT_TRUE(file.resize(file.size() / 2));
     }},
    {"a page overwritten inside",
     [] {
         writeRealDatabase();
         QByteArray bytes = readAll(databasePath());
         const qsizetype pageSize = 4096;
         ASSERT_GT(bytes.size(), 12 * pageSize);
         // Overwrites the bytes 40960 to 45055. The header and everything else stay as they were,
         // so the damage lies only inside.
         for (qsizetype i = 10 * pageSize; i < 11 * pageSize; ++i)
             bytes[i] = char(0xA5);
         ASSERT_TRUE(writeAll(databasePath(), bytes));
     }},
};

class UnusableDatabase : public ::testing::TestWithParam<Damage> {};

} // namespace

TEST_P(UnusableDatabase, TheOldBytesAreKeptBesideUnderADatedNameAndANewDatabaseWorks) {
    GetParam().make();
    // Read between the damage and the first opening, as the state that the kept file has to match.
    // A failed ASSERT inside make() leaves only that function, so the check for emptiness also
    // stops a test whose file was never written.
    const QByteArray original = readAll(databasePath());
    ASSERT_FALSE(original.isEmpty());

    DatabaseManager manager(folder());
    ASSERT_TRUE(manager.recovery().has_value());
    const DatabaseRecovery& recovery = *manager.recovery();
    EXPECT_FALSE(recovery.problem.isEmpty());
    EXPECT_EQ(recovery.originalPath, databasePath());
    ASSERT_TRUE(recovery.keptAs.has_value()) << recovery.moveError.toStdString();
    EXPECT_TRUE(recovery.moveError.isEmpty());
    // A name such as app.sqlite3.corrupt-2026-03-01T14-05-09, with dashes in place of the colons
    // in the time.
    EXPECT_TRUE(QRegularExpression(R"(^app\.sqlite3\.corrupt-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d$)")
                    .match(QFileInfo(*recovery.keptAs).fileName())
                    .hasMatch())
        << recovery.keptAs->toStdString();
    EXPECT_EQ(QFileInfo(*recovery.keptAs).absolutePath(), folder());
    EXPECT_EQ(readAll(*recovery.keptAs), original);

    ASSERT_NE(manager.db(), nullptr);
    HistoryStore history(manager);
    const LocalTranscription fresh = entry("after the new start");
    ASSERT_TRUE(history.saveTranscription(fresh).has_value());
    // Only the new entry: rows that may still be readable in the damaged file are not carried
    // over.
    EXPECT_EQ(*history.getAllTranscriptions(), QList<LocalTranscription>{fresh});
    EXPECT_EQ(SqlProbe(manager.db()).value("PRAGMA user_version"), QString::number(schemaSteps().size()));
}

// Test names may hold only letters, digits and underscores, so "garbage bytes" becomes
// garbage_bytes.
INSTANTIATE_TEST_SUITE_P(Damages, UnusableDatabase, ::testing::ValuesIn(damages), [](const auto& info) {
    QString name = QString::fromLatin1(info.param.name);
    return name.replace(' ', '_').toStdString();
});

TEST(UnusableDatabaseTwice, EachDamagedStartKeepsItsOwnFileAndAHealthyFileIsLeftAlone) {
    QStringList kept;
    for (const char* garbage : {"garbage one", "garbage two"}) {
        // In the second round this overwrites the new database that the first round's manager made
        // and closed.
        ASSERT_TRUE(writeAll(databasePath(), garbage));
        DatabaseManager manager(folder());
        ASSERT_TRUE(manager.recovery() && manager.recovery()->keptAs);
        kept << *manager.recovery()->keptAs;
    }
    ASSERT_NE(kept[0], kept[1]); // also within the same second
    EXPECT_EQ(readAll(kept[0]), "garbage one");
    EXPECT_EQ(readAll(kept[1]), "garbage two");

    // Opens the database left by the second round, which is in order and so must be neither moved
    // nor reported.
    DatabaseManager healthy(folder());
    EXPECT_FALSE(healthy.recovery().has_value());
    EXPECT_NE(healthy.db(), nullptr);
}

TEST(SchemaSteps, AStepAppendedLaterRunsOnceOnAnExistingDatabase) {
    { DatabaseManager first(folder()); }
    std::vector<SchemaStep> steps(schemaSteps().begin(), schemaSteps().end());
    steps.push_back(sqlStep("later", {"CREATE TABLE later (x TEXT);", "INSERT INTO later VALUES ('once');"}));
    // The file already counts the built-in steps as done, so the first start runs only the
    // appended one and the second start runs none. Running it again would fail, as the table
    // "later" exists by then.
    for (int start = 0; start < 2; ++start) {
        DatabaseManager manager(folder(), steps);
        ASSERT_FALSE(manager.recovery().has_value());
        SqlProbe sql(manager.db());
        EXPECT_EQ(sql.rows("SELECT x FROM later"), QStringList{"once"});
        EXPECT_EQ(sql.value("PRAGMA user_version"), QString::number(steps.size()));
    }
}

TEST(SchemaSteps, AStepFailingWithoutDamageLeavesNothingOfItselfAndTheFileWhereItIs) {
    {
        DatabaseManager first(folder());
        // This table makes the second statement of the step below fail after its first has
        // succeeded, so there is something to undo.
        ASSERT_TRUE(SqlProbe(first.db()).exec("CREATE TABLE marker (x TEXT)"));
    }
    const QByteArray original = readAll(databasePath());
    std::vector<SchemaStep> steps(schemaSteps().begin(), schemaSteps().end());
    // Fails on the old file only, where the table already exists.
    steps.push_back(sqlStep("half done", {"CREATE TABLE half (x TEXT);", "CREATE TABLE marker (x TEXT);"}));

    DatabaseManager manager(folder(), steps);
    EXPECT_FALSE(manager.recovery().has_value());
    ASSERT_TRUE(manager.openFailure().has_value());
    // A failing step is no sign of damage, so the file must not be moved aside as a damaged one
    // would be.
    EXPECT_EQ(manager.openFailure()->cause, DatabaseOpenFailure::Cause::other);
    EXPECT_TRUE(manager.openFailure()->detail.contains("half done"))
        << manager.openFailure()->detail.toStdString();
    EXPECT_EQ(manager.db(), nullptr);
    EXPECT_EQ(QDir(folder()).entryList({"*corrupt*"}), QStringList());
    EXPECT_EQ(readAll(databasePath()), original);
    // Opens the file directly, since the manager has no connection, and only after the bytes were
    // compared.
    SqlProbe kept(databasePath());
    EXPECT_FALSE(kept.tables().contains("half"));
    EXPECT_EQ(kept.value("PRAGMA user_version"), QString::number(schemaSteps().size()));
}

TEST(PassingOpenFailure, ADatabaseHeldByAnotherConnectionIsLeftAloneAndOpensOnRetryOnceReleased) {
    {
        DatabaseManager first(folder());
        // Leaves WAL mode on purpose: there, other connections could still read during an
        // exclusive transaction, while with a rollback journal they are locked out.
        ASSERT_TRUE(SqlProbe(first.db()).exec("PRAGMA journal_mode=DELETE; CREATE TABLE marker (x TEXT)"));
    }
    const QByteArray original = readAll(databasePath());
    SqlProbe holder(databasePath());
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE; INSERT INTO marker VALUES ('held');"));

    DatabaseManager manager(folder());
    EXPECT_FALSE(manager.recovery().has_value());
    ASSERT_TRUE(manager.openFailure().has_value());
    EXPECT_EQ(manager.openFailure()->cause, DatabaseOpenFailure::Cause::inUse)
        << manager.openFailure()->detail.toStdString();
    EXPECT_EQ(manager.openFailure()->path, databasePath());
    EXPECT_EQ(manager.db(), nullptr);
    // The journal belongs to the holder's open transaction. No file with a corrupt name may appear
    // beside it.
    EXPECT_EQ(QDir(folder()).entryList({"app.sqlite3*"}),
              QStringList({"app.sqlite3", "app.sqlite3-journal"}));
    EXPECT_EQ(readAll(databasePath()), original);

    ASSERT_TRUE(holder.exec("COMMIT;"));
    ASSERT_TRUE(manager.retryOpen());
    EXPECT_FALSE(manager.openFailure().has_value());
    // The row was committed by the other connection, so the retry has opened the old file and not
    // a new one.
    EXPECT_EQ(SqlProbe(manager.db()).rows("SELECT x FROM marker"), QStringList{"held"});
}

// The record tells where the user's damaged file went; a retry that finds the new database damaged too
// (begun, then cut short) keeps that file aside as well, but never points the user at it instead.
TEST(PassingOpenFailure, ARetryKeepsTheFirstRecordOfWhereTheDamagedFileWent) {
    ASSERT_TRUE(writeAll(databasePath(), QByteArray("the user's damaged file ").repeated(200)));
    bool passing = true; // the new database fails once for a reason that may pass
    std::vector<SchemaStep> steps(schemaSteps().begin(), schemaSteps().end());
    // Refers to the variable in the test, so the outcome can change between two attempts of one
    // manager. The variable is declared before the manager and therefore outlives this step.
    steps.push_back({"fails while passing", [&passing](sqlite3* db) -> SqlResult {
                         return passing ? executeSql(db, "SELECT * FROM not_there_yet;") : SqlResult{};
                     }});
    DatabaseManager manager(folder(), steps);
    // Both reports are set at once: the damaged file was moved aside first, and then the new
    // database failed in its last step.
    ASSERT_TRUE(manager.openFailure().has_value());
    ASSERT_TRUE(manager.recovery() && manager.recovery()->keptAs);
    const DatabaseRecovery first = *manager.recovery();
    EXPECT_EQ(readAll(*first.keptAs), QByteArray("the user's damaged file ").repeated(200));

    ASSERT_TRUE(writeAll(databasePath(), "a new database, cut short"));
    passing = false;
    ASSERT_TRUE(manager.retryOpen());
    ASSERT_TRUE(manager.recovery() && manager.recovery()->keptAs);
    EXPECT_EQ(*manager.recovery()->keptAs, *first.keptAs);
    EXPECT_EQ(manager.recovery()->problem, first.problem);
    EXPECT_EQ(readAll(*first.keptAs), QByteArray("the user's damaged file ").repeated(200));
    const QStringList kept = QDir(folder()).entryList({"app.sqlite3.corrupt-*"}, QDir::Files);
    // Counts the user's file and the cut-short one. The pattern allows only digits, dashes and T
    // up to the end, so a companion file ending in -wal would not be counted.
    EXPECT_EQ(kept.filter(QRegularExpression(R"(corrupt-[\dT-]+$)")).size(), 2)
        << kept.join(' ').toStdString();
}
