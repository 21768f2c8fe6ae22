// The history at 100,000 entries: opening the database, reading every row, preparing the search index,
// and searching, filtering and sorting it, both on the index and through the list model the history
// screen shows, where a save or delete must stay well inside one frame of the GUI thread.
#include "history/HistoryIndex.h"
#include "history/HistoryListModel.h"
#include "history/HistoryStore.h"
#include "platform/Clock.h"
#include "storage/DatabaseManager.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>

namespace {

constexpr int historySize = 100000;

const QStringList vocabulary = [] {
    QStringList words;
    for (const char* w :
         {"meeting",  "budget",   "review", "send",   "email",    "tomorrow", "project", "draft",
          "call",     "client",   "notes",  "please", "update",   "the",      "a",       "and",
          "for",      "with",     "about",  "report", "Monday",   "invoice",  "design",  "team",
          "schedule", "deadline", "quick",  "idea",   "question", "answer",   "release", "build"})
        words << QString::fromLatin1(w);
    return words;
}();

QString sentence(QRandomGenerator& random) {
    const int count = 8 + int(random.bounded(40));
    QStringList words;
    words.reserve(count);
    for (int i = 0; i < count; ++i)
        words << vocabulary[int(random.bounded(vocabulary.size()))];
    return words.join(u' ');
}

// One database with the whole history, made once for every benchmark of the run.
struct History {
    QTemporaryDir folder;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<HistoryStore> database;
    QList<LocalTranscription> records;

    History() {
        manager = std::make_unique<DatabaseManager>(folder.path());
        database = std::make_unique<HistoryStore>(*manager);
        QRandomGenerator random(42);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        sqlite3_exec(manager->db(), "BEGIN;", nullptr, nullptr, nullptr);
        for (int i = 0; i < historySize; ++i) {
            const QDateTime created = now.addSecs(-qint64(i) * 600);
            LocalTranscription record{.id = QUuid::createUuid(),
                                      .text = sentence(random),
                                      .duration = 1.0 + random.bounded(60.0),
                                      .language = "en",
                                      .modelUsed = "Small Q5",
                                      .createdAt = created,
                                      .updatedAt = created,
                                      .tags = i % 7 == 0 ? QStringList{"work"} : QStringList{},
                                      .isFavorite = i % 11 == 0,
                                      .source =
                                          i % 2 ? TranscriptionSource::local : TranscriptionSource::remote};
            if (i % 3 == 0)
                record.enhancedText = sentence(random);
            if (!database->saveTranscription(record))
                qFatal("could not fill the history");
        }
        sqlite3_exec(manager->db(), "COMMIT;", nullptr, nullptr, nullptr);
        records = *database->getAllTranscriptions();
    }

    static History& shared() {
        static History history;
        return history;
    }
};

void BM_LoadAllRows(benchmark::State& state) {
    History& history = History::shared();
    for (auto _ : state) {
        auto rows = history.database->getAllTranscriptions();
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * historySize);
}
BENCHMARK(BM_LoadAllRows)->Unit(benchmark::kMillisecond);

// Opening the full database as the program does at start, on its GUI thread: the integrity check, the
// journal switch and the schema steps (all applied already).
void BM_OpenDatabase(benchmark::State& state) {
    const QString folder = History::shared().folder.path();
    for (auto _ : state)
        DatabaseManager reopened(folder);
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);

// The integrity check on its own.
void BM_QuickCheck(benchmark::State& state) {
    sqlite3* db = History::shared().manager->db();
    for (auto _ : state) {
        if (sqlite3_exec(db, "PRAGMA quick_check(4);", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("quick_check failed");
    }
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond);

void BM_BuildSearchSnapshot(benchmark::State& state) {
    const QList<LocalTranscription>& records = History::shared().records;
    for (auto _ : state) {
        HistoryIndex index(records);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_BuildSearchSnapshot)->Unit(benchmark::kMillisecond);

// The snapshot is reused while the list is unchanged, so each query runs on one that has served before.
void runQuery(benchmark::State& state, const HistoryQuery& query) {
    const HistoryIndex index(History::shared().records);
    const QDateTime now = QDateTime::currentDateTime();
    benchmark::DoNotOptimize(index.apply(query, now));
    qsizetype shown = 0;
    for (auto _ : state) {
        const std::vector<int> result = index.apply(query, now);
        shown = qsizetype(result.size());
        benchmark::DoNotOptimize(result);
    }
    state.counters["shown"] = double(shown);
}

void BM_SearchAndFilter(benchmark::State& state) {
    runQuery(state, {.searchText = "Invoice",
                     .filterOption = FilterOption::lastWeek,
                     .sourceFilter = SourceFilter::local});
}
BENCHMARK(BM_SearchAndFilter)->Unit(benchmark::kMillisecond);

void BM_SearchEverything(benchmark::State& state) {
    runQuery(state, {.searchText = "deadline"});
}
BENCHMARK(BM_SearchEverything)->Unit(benchmark::kMillisecond);

void BM_SearchNoMatch(benchmark::State& state) {
    runQuery(state, {.searchText = "quince"});
}
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

void BM_FilterFavourites(benchmark::State& state) {
    runQuery(state, {.filterOption = FilterOption::favorites});
}
BENCHMARK(BM_FilterFavourites)->Unit(benchmark::kMillisecond);

void BM_SortByDuration(benchmark::State& state) {
    runQuery(state, {.sortOption = SortOption::duration});
}
BENCHMARK(BM_SortByDuration)->Unit(benchmark::kMillisecond);

void BM_SortAlphabetically(benchmark::State& state) {
    runQuery(state, {.sortOption = SortOption::alphabetical});
}
BENCHMARK(BM_SortAlphabetically)->Unit(benchmark::kMillisecond);

// A fresh index up to its first alphabetical list: the collation work is done while the index is built.
void BM_SortAlphabeticallyFirstTime(benchmark::State& state) {
    const QList<LocalTranscription>& records = History::shared().records;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        auto index = std::make_unique<HistoryIndex>(records);
        benchmark::DoNotOptimize(index->apply({.sortOption = SortOption::alphabetical}, now));
        state.PauseTiming();
        index.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortAlphabeticallyFirstTime)->Unit(benchmark::kMillisecond);

// MARK: Through the list model

LocalTranscription newEntry(QRandomGenerator& random) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return {.id = QUuid::createUuid(),
            .text = sentence(random),
            .duration = 1.0 + random.bounded(60.0),
            .language = "en",
            .modelUsed = "Small Q5",
            .createdAt = now,
            .updatedAt = now,
            .source = TranscriptionSource::local};
}

std::unique_ptr<HistoryListModel> loadedModel(const HistoryQuery& query = {}) {
    auto model = std::make_unique<HistoryListModel>(Clock::system());
    model->setHistory(std::make_shared<HistoryIndex>(History::shared().records));
    model->setQuery(query);
    return model;
}

// What the screen waits for after a change of the search or an option: the rows of the new list.
void runModelQuery(benchmark::State& state, const HistoryQuery& query) {
    const auto model = loadedModel();
    for (auto _ : state) {
        model->setQuery(query);
        benchmark::DoNotOptimize(model->rowCount());
    }
    state.counters["shown"] = double(model->rowCount());
}

void BM_ModelSearchAndFilter(benchmark::State& state) {
    runModelQuery(state, {.searchText = "Invoice",
                          .filterOption = FilterOption::lastWeek,
                          .sourceFilter = SourceFilter::local});
}
BENCHMARK(BM_ModelSearchAndFilter)->Unit(benchmark::kMillisecond);

void BM_ModelSearchEverything(benchmark::State& state) {
    runModelQuery(state, {.searchText = "deadline"});
}
BENCHMARK(BM_ModelSearchEverything)->Unit(benchmark::kMillisecond);

void BM_ModelSearchNoMatch(benchmark::State& state) {
    runModelQuery(state, {.searchText = "quince"});
}
BENCHMARK(BM_ModelSearchNoMatch)->Unit(benchmark::kMillisecond);

void BM_ModelSearchAlphabetically(benchmark::State& state) {
    runModelQuery(state, {.searchText = "deadline", .sortOption = SortOption::alphabetical});
}
BENCHMARK(BM_ModelSearchAlphabetically)->Unit(benchmark::kMillisecond);

void BM_ModelFilterFavourites(benchmark::State& state) {
    runModelQuery(state, {.filterOption = FilterOption::favorites});
}
BENCHMARK(BM_ModelFilterFavourites)->Unit(benchmark::kMillisecond);

void BM_ModelFilterToday(benchmark::State& state) {
    runModelQuery(state, {.filterOption = FilterOption::today});
}
BENCHMARK(BM_ModelFilterToday)->Unit(benchmark::kMillisecond);

void BM_ModelSortNewest(benchmark::State& state) {
    runModelQuery(state, {.sortOption = SortOption::dateDescending});
}
BENCHMARK(BM_ModelSortNewest)->Unit(benchmark::kMillisecond);

void BM_ModelSortOldest(benchmark::State& state) {
    runModelQuery(state, {.sortOption = SortOption::dateAscending});
}
BENCHMARK(BM_ModelSortOldest)->Unit(benchmark::kMillisecond);

void BM_ModelSortByDuration(benchmark::State& state) {
    runModelQuery(state, {.sortOption = SortOption::duration});
}
BENCHMARK(BM_ModelSortByDuration)->Unit(benchmark::kMillisecond);

void BM_ModelSortAlphabetically(benchmark::State& state) {
    runModelQuery(state, {.sortOption = SortOption::alphabetical});
}
BENCHMARK(BM_ModelSortAlphabetically)->Unit(benchmark::kMillisecond);

constexpr int changes = 2000;

// The GUI thread's part of a save: the entry goes into the index and its row into the list.
void runModelSave(benchmark::State& state, const HistoryQuery& query) {
    const auto model = loadedModel(query);
    QRandomGenerator random(7);
    std::vector<LocalTranscription> entries;
    for (int i = 0; i < changes; ++i)
        entries.push_back(newEntry(random));
    std::size_t next = 0;
    for (auto _ : state)
        model->store(entries[next++ % entries.size()]);
}

void BM_ModelSave(benchmark::State& state) {
    runModelSave(state, {});
}
BENCHMARK(BM_ModelSave)->Unit(benchmark::kMicrosecond)->Iterations(changes);

void BM_ModelSaveAlphabetical(benchmark::State& state) {
    runModelSave(state, {.sortOption = SortOption::alphabetical});
}
BENCHMARK(BM_ModelSaveAlphabetical)->Unit(benchmark::kMicrosecond)->Iterations(changes);

// Marking a shown entry as favourite: a replacement that keeps its row.
void BM_ModelToggleFavourite(benchmark::State& state) {
    const auto model = loadedModel();
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LocalTranscription changed = model->record(row++ * 37 % model->rowCount());
        changed.isFavorite = !changed.isFavorite;
        state.ResumeTiming();
        model->store(changed);
    }
}
BENCHMARK(BM_ModelToggleFavourite)->Unit(benchmark::kMicrosecond)->Iterations(changes);

void BM_ModelDelete(benchmark::State& state) {
    const auto model = loadedModel();
    const QList<LocalTranscription>& records = History::shared().records;
    qsizetype next = 0;
    for (auto _ : state)
        model->remove(records[next++ * 41 % records.size()].id);
}
BENCHMARK(BM_ModelDelete)->Unit(benchmark::kMicrosecond)->Iterations(changes);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
