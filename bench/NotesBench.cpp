// The notes screen at the size of a long-used program: 10,000 notes in 50 lists, 5,000 of them in the
// active list. A refresh reloads every list and rebuilds the shown collection; a search keystroke
// re-filters the active list and recounts the tags; an import restores a 10,000-note document.
#include "core/StoredValue.h"
#include "notes/NotesFilter.h"
#include "notes/NotesManager.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <iterator>
#include <memory>

namespace {

constexpr int listCount = 50;
constexpr int noteCount = 10000;
constexpr int activeNotes = 5000;

const char* const categories[] = {"General", "Idea", "Prompt", "Bug", "Research"};

struct Store {
    QTemporaryDir folder;
    Owned<NotificationCenter> notifications{std::make_unique<NotificationCenter>()};
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<NotesManager> notes;

    Store() {
        database = std::make_unique<DatabaseManager>(folder.path());
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        notes = std::make_unique<NotesManager>(*database, *defaults, Clock::system());
        QList<NotesList> lists{*notes->activeList()};
        for (int i = 1; i < listCount; ++i)
            lists.append(*notes->createList(QString("List %1").arg(i)));
        defaults->setValue(NotesManager::activeListKey, StoredValue::uuidText(lists.first().id));
        sqlite3* db = database->db();
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (int i = 0; i < noteCount; ++i) {
            const NotesList& list = i < activeNotes ? lists.first() : lists[1 + i % (listCount - 1)];
            const QString sql =
                QString("INSERT INTO notes VALUES ('%1', '%2', 'voice key %3', 'A title %3', "
                        "'Some note text of a typical length, number %3, with a few words "
                        "more to search through.', '%4', %5, %3, %3, %6, 0);")
                    .arg(StoredValue::uuidText(QUuid::createUuid()), StoredValue::uuidText(list.id))
                    .arg(i)
                    .arg(QString::fromLatin1(categories[i % std::size(categories)]))
                    .arg(i % 7 == 0 ? 1 : 0)
                    .arg(i % 100);
            sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    }
};

void BM_Refresh(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        const QList<NotesList> lists = store.notes->allLists();
        const auto active = store.notes->activeList();
        benchmark::DoNotOptimize(lists);
        benchmark::DoNotOptimize(NotesFilter::filtered(active->notes, NotesFilter::all, false, {}));
    }
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    Store store;
    const auto active = store.notes->activeList();
    for (auto _ : state) {
        benchmark::DoNotOptimize(NotesFilter::filtered(active->notes, "Idea", false, "number 12"));
        for (const char* category : categories)
            benchmark::DoNotOptimize(NotesFilter::count(active->notes, QString::fromLatin1(category), false));
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_ImportTenThousand(benchmark::State& state) {
    Store store;
    const QByteArray document = *store.notes->exportJSON();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.notes->importJSON(document));
}
BENCHMARK(BM_ImportTenThousand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
