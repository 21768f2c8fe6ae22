// The history at 100,000 entries: opening the database, reading every row, preparing the search index,
// and searching, filtering and sorting it, both on the index and through the list model the history
// screen shows, where a save or delete must stay well inside one frame of the GUI thread. Then the screens
// themselves: the History tab appearing, scrolled and narrowed, Delete All with the longest pause of the
// GUI thread meanwhile, and the Activity tab and the statistics over ten years of daily rows.
#include "BenchMain.h"
#include "NoPasteboard.h"

#include "history/ActivityManager.h"
#include "history/HistoryIndex.h"
#include "history/HistoryListModel.h"
#include "history/HistoryStore.h"
#include "history/LocalTranscriptionManager.h"
#include "history/views/ActivityView.h"
#include "history/views/TranscriptionHistoryView.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalStorageManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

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

// MARK: The screens

bool runUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A frame as the window system asks for it: the whole window painted into its buffer.
void paintFrame(QWidget& widget) {
    QPixmap frame = widget.grab();
    benchmark::DoNotOptimize(frame);
}

class NoPanels final : public FilePanels {
public:
    void chooseSaveLocation(const Save&, Chosen done) override { done(std::nullopt); }
    void chooseFileToOpen(const Open&, Chosen done) override { done(std::nullopt); }
};

// A data folder of its own with the preferences and notifications the screens read.
struct Home {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.conf")};
    SharedInstance<UserDefaults>::Registration sharedDefaults{defaults};
    NotificationCenter notifications;
    SharedInstance<NotificationCenter>::Registration sharedNotifications{notifications};
    DatabaseManager database{folder.path()};
    NoPanels panels;
};

// The program's history services over a database of its own, loaded with the whole history.
struct Screens : Home {
    HistoryStore store{database};
    LocalStorageManager storage{database, Clock::system(), defaults};
    std::unique_ptr<LocalTranscriptionManager> history;
    NoPasteboard pasteboard;

    // Every hundredth row keeps a recording in a folder of its own, as a dictation's does.
    void fill(const QList<LocalTranscription>& records) {
        const QString recordings = storage.storageConfiguration().recordingsDirectory.toLocalFile();
        sqlite3_exec(database.db(), "BEGIN;", nullptr, nullptr, nullptr);
        for (qsizetype i = 0; i < records.size(); ++i) {
            LocalTranscription record = records[i];
            if (i % 100 == 0) {
                const QString entry = QDir(recordings).filePath(record.id.toString(QUuid::WithoutBraces));
                QDir().mkpath(entry);
                QFile audio(entry + "/audio.wav");
                if (audio.open(QIODevice::WriteOnly))
                    audio.write(QByteArray(1024, 'a'));
                record.audioFileURL = QUrl::fromLocalFile(audio.fileName());
            }
            if (!store.saveTranscription(record))
                qFatal("could not fill the screen's history");
        }
        sqlite3_exec(database.db(), "COMMIT;", nullptr, nullptr, nullptr);
    }

    void load() {
        history = std::make_unique<LocalTranscriptionManager>(store, storage, Clock::system());
        if (!runUntil([&] { return !history->isLoading() && history->transcriptions().size() > 0; }))
            qFatal("the history did not load");
    }

    std::unique_ptr<TranscriptionHistoryView> historyView() {
        auto view = std::make_unique<TranscriptionHistoryView>(
            *history, Clock::system(), CardServices{pasteboard, panels, [](const QUrl&) { return nullptr; }});
        view->resize(900, 700);
        return view;
    }

    // The screen on show with its first frame painted.
    std::unique_ptr<TranscriptionHistoryView> shownHistoryView() {
        auto view = historyView();
        view->show();
        paintFrame(*view);
        return view;
    }
};

Screens& loadedScreens() {
    static std::unique_ptr<Screens> screens = [] {
        auto made = std::make_unique<Screens>();
        made->fill(History::shared().records);
        made->load();
        return made;
    }();
    return *screens;
}

// The History tab made and shown for the first time with the loaded history, up to its first frame.
void BM_HistoryScreenAppears(benchmark::State& state) {
    Screens& screens = loadedScreens();
    // The program has drawn other screens before: fonts, style and symbols are loaded once, not per screen.
    screens.shownHistoryView().reset();
    for (auto _ : state) {
        auto view = screens.historyView();
        view->show();
        paintFrame(*view);
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryScreenAppears)->Unit(benchmark::kMillisecond);

// One frame of scrolling: the list moves by a few cards and is painted again.
void BM_HistoryScrolledFrame(benchmark::State& state) {
    auto view = loadedScreens().shownHistoryView();
    QScrollBar* bar = view->list()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((++step * 397) % std::max(1, bar->maximum()));
        paintFrame(*view);
    }
    state.counters["cards"] = double(view->list()->builtCards().size());
}
BENCHMARK(BM_HistoryScrolledFrame)->Unit(benchmark::kMillisecond);

// A change of the date range, with the frame that shows it.
void BM_HistoryRangeChange(benchmark::State& state) {
    auto view = loadedScreens().shownHistoryView();
    const DateRange ranges[] = {DateRange::lastWeek, DateRange::all, DateRange::today, DateRange::lastMonth};
    int next = 0;
    for (auto _ : state) {
        view->setDateRange(ranges[next++ % 4]);
        paintFrame(*view);
    }
}
BENCHMARK(BM_HistoryRangeChange)->Unit(benchmark::kMillisecond);

// Delete All of the whole history, up to the empty list. Between two ticks of a 1 ms timer on the GUI
// thread: the longest the thread worked (busy) and the longest wall-clock gap (which on a loaded machine
// also holds the time other programs ran).
void BM_HistoryDeleteAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Screens screens;
        screens.fill(History::shared().records);
        screens.load();
        auto view = screens.shownHistoryView();
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        double busiest = 0;
        double cpuAtTick = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
            const double cpu = threadCpuMs();
            busiest = std::max(busiest, cpu - cpuAtTick);
            cpuAtTick = cpu;
        });
        tick.start(1);
        QCoreApplication::processEvents();
        state.ResumeTiming();

        sinceTick.start();
        cpuAtTick = threadCpuMs();
        longestGap = 0;
        busiest = 0;
        view->deleteAllTranscriptions();
        if (!runUntil([&] {
                return screens.history->listModel().rowCount() == 0 && !screens.history->isLoading() &&
                       view->list()->count() == 0;
            }))
            state.SkipWithError("Delete All did not finish");

        state.PauseTiming();
        tick.stop();
        state.counters["gui_busy_max_ms"] = busiest;
        state.counters["gui_gap_max_ms"] = double(longestGap);
        view.reset();
        screens.history.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryDeleteAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten years of daily rows and lifetime counters, as the Activity tab reads them.
struct Activity : Home {
    ActivityManager activity{database, defaults, Clock::system(), notifications};

    static constexpr int days = 3650;

    Activity() {
        QRandomGenerator random(3);
        const QDate today = QDate::currentDate();
        sqlite3_exec(database.db(), "BEGIN;", nullptr, nullptr, nullptr);
        for (int day = 1; day <= days; ++day) {
            const QString sql =
                QString(
                    "INSERT INTO daily_activity (date, word_count, time_saved_seconds, transcriptions_count, "
                    "recording_time_seconds, created_at, updated_at) VALUES ('%1', %2, %3, %4, %5, '', '')")
                    .arg(today.addDays(-day).toString(Qt::ISODate))
                    .arg(random.bounded(3000))
                    .arg(random.bounded(3600))
                    .arg(random.bounded(40))
                    .arg(random.bounded(1800));
            sqlite3_exec(database.db(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(database.db(), "COMMIT;", nullptr, nullptr, nullptr);
        activity.addTimeSaved("A first dictation to make the counters", 4.0);
    }

    ActivityEnvironment environment() {
        return {.activity = activity,
                .notifications = notifications,
                .panels = panels,
                .clock = Clock::system(),
                .exportNotes = {},
                .importNotes = {},
                .exportTasks = {},
                .importTasks = {},
                .openNotes = {},
                .openTasks = {},
                .refreshProfile = {}};
    }
};

// What the Activity tab reads and shows each time it is shown or told the statistics changed.
void BM_ActivityReload(benchmark::State& state) {
    Activity data;
    ActivityView view(data.environment());
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        view.loadActivityData();
}
BENCHMARK(BM_ActivityReload)->Unit(benchmark::kMillisecond);

// One saved dictation counted: the lifetime counters and today's row, on the GUI thread.
void BM_AddTimeSaved(benchmark::State& state) {
    Activity data;
    const QString text = "Please send the quarterly report to the whole team by Friday afternoon.";
    for (auto _ : state) {
        data.activity.addTimeSaved(text, 6.5);
        state.PauseTiming();
        QCoreApplication::processEvents(); // its notifications, after the operation returned
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddTimeSaved)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarksInTemporaryHome(argc, argv);
}
