// The tag store at the sizes a long-used program reaches: the category migration that the notes and tasks
// screens run on the GUI thread every time they are shown, over 10,000 notes and 10,000 tasks, both the
// first run that writes every link and a repeated run that finds them present; and a load of 1,000 tags.
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "tags/TagsManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <iterator>
#include <memory>

namespace {

// Used for notes and for tasks alike, so a store holds 20,000 rows for the migration to go
// through.
constexpr int itemCount = 10000;
constexpr int tagCount = 1000;

const char* const categories[] = {"General", "idea", "BUG", "Prompt", "Research", "Meeting", "todo"};

// A new store is built at each call of a benchmark function, so no benchmark sees the links or
// tags of another. The folder is declared first and so removed last, after the database in it is
// closed.
struct Store {
    QTemporaryDir folder;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<TagsManager> tags;

    Store() {
        database = std::make_unique<DatabaseManager>(folder.path());
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        tags = std::make_unique<TagsManager>(*database, *defaults, Clock::system());
        sqlite3* db = database->db();
        // The tables are cut down to the columns the rows below fill: an id and a category for
        // notes, an id for tasks. An existing notes table is dropped first, because its columns
        // would not fit the two-value inserts.
        sqlite3_exec(db,
                     "DROP TABLE IF EXISTS notes;"
                     "CREATE TABLE notes (id TEXT PRIMARY KEY, category TEXT NOT NULL DEFAULT 'General');"
                     "CREATE TABLE tasks (id TEXT PRIMARY KEY);",
                     nullptr, nullptr, nullptr);
        // One transaction around the 20,000 inserts. Without it SQLite would commit each insert by
        // itself, and building the store would take far longer.
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (int i = 0; i < itemCount; ++i) {
            // The ids are upper-case UUID text without braces. Neither they nor the categories
            // hold a quote character, so they can be put straight into the SQL.
            const QString note = QString("INSERT INTO notes VALUES ('%1', '%2');")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                          QString::fromLatin1(categories[i % std::size(categories)]));
            const QString task = QString("INSERT INTO tasks VALUES ('%1');")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
            sqlite3_exec(db, note.toUtf8().constData(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, task.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        tags->createTag({QUuid::createUuid(), "Todo", "checklist", "blue", now, now});
    }

    // Removes the links but leaves notes, tasks and tags, so the migration has every link to write
    // again.
    void clearLinks() const {
        sqlite3_exec(database->db(), "DELETE FROM note_tags; DELETE FROM task_tags;", nullptr, nullptr,
                     nullptr);
    }
};

void BM_MigrationFirstRun(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        // The links of the round before are deleted with the clock stopped, so the time holds the
        // migration and not the clean-up.
        state.PauseTiming();
        store.clearLinks();
        state.ResumeTiming();
        store.tags->migrateCategoriesToTags();
    }
}
BENCHMARK(BM_MigrationFirstRun)->Unit(benchmark::kMillisecond);

void BM_MigrationRepeatedRun(benchmark::State& state) {
    Store store;
    // This run is not timed. It writes the links, so the first timed round already finds them
    // present.
    store.tags->migrateCategoriesToTags();
    for (auto _ : state)
        store.tags->migrateCategoriesToTags();
}
BENCHMARK(BM_MigrationRepeatedRun)->Unit(benchmark::kMillisecond);

void BM_LoadThousandTags(benchmark::State& state) {
    Store store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < tagCount; ++i)
        store.tags->createTag({QUuid::createUuid(), QString("Tag %1").arg(i), "tag", "accent", now, now});
    for (auto _ : state)
        benchmark::DoNotOptimize(store.tags->loadTags());
}
BENCHMARK(BM_LoadThousandTags)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // No window is shown here, so the application object without a GUI is enough.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
