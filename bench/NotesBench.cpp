// The notes screen at the size of a long-used program: 10,000 notes in 50 lists, 5,000 of them in the
// active list. A refresh reloads every list and rebuilds the shown collection, in the view model alone
// and on the screen; a search keystroke re-filters the active list and recounts the tags; an import
// restores a 10,000-note document; the old stored notes list moves into a fresh store. The screen runs on
// whatever display QT_QPA_PLATFORM names.
#include "BenchMain.h"
#include "NoPasteboard.h"

#include "core/StoredValue.h"
#include "notes/NotesFilter.h"
#include "notes/NotesManager.h"
#include "notes/NotesViewModel.h"
#include "notes/views/NoteEditorSlideInView.h"
#include "notes/views/NotesView.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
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

constexpr int listCount = 50;
constexpr int noteCount = 10000;
constexpr int activeNotes = 5000;

const char* const categories[] = {"General", "Idea", "Prompt", "Bug", "Research"};

struct Store {
    QTemporaryDir folder;
    Owned<NotificationCenter> notifications{std::make_unique<NotificationCenter>()};
    std::unique_ptr<DatabaseManager> database;
    Owned<UserDefaults> defaults;
    std::unique_ptr<NotesManager> notes;

    Store() {
        database = std::make_unique<DatabaseManager>(folder.path());
        defaults.reset(std::make_unique<UserDefaults>(folder.filePath("defaults.conf")));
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

// The work of a refresh once its turn comes: every list and the active one read again, and the shown
// notes filtered from it.
void BM_Refresh(benchmark::State& state) {
    Store store;
    TagsManager tags(*store.database, *store.defaults, Clock::system());
    NotesViewModel model(*store.notes, tags, *store.defaults, Clock::system());
    for (auto _ : state) {
        model.loadLists();
        benchmark::DoNotOptimize(model.filteredNotes());
    }
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

// The same refresh on the shown screen, in card mode (0) or list mode (1): the reload, the rebuilt
// cards or rows in view, and the events it posts handled.
void BM_RefreshScreen(benchmark::State& state) {
    Store store;
    store.defaults->setValue(NotesViewModel::viewModeKey, state.range(0) == 0 ? "card" : "list");
    TagsManager tags(*store.database, *store.defaults, Clock::system());
    NoPasteboard pasteboard;
    auto* model = new NotesViewModel(*store.notes, tags, *store.defaults, Clock::system());
    NotesView view({.tags = tags,
                    .pasteboard = pasteboard,
                    .clock = Clock::system(),
                    .defaults = *store.defaults,
                    .rewrite = {},
                    .openProviderSettings = {}},
                   model);
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        model->loadLists();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RefreshScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

// The one-time move of the old stored notes list at a first start, before any window shows: 1,000 and
// 3,000 notes into a fresh store. It must grow with the count, not with its square.
void BM_LegacyMove(benchmark::State& state) {
    QStringList entries;
    for (int64_t i = 0; i < state.range(0); ++i)
        entries << QString(R"({"voiceKey":"voice key %1","noteText":"Some note text of a typical length, )"
                           R"(number %1.","category":"%2"})")
                       .arg(i)
                       .arg(QString::fromLatin1(categories[i % int64_t(std::size(categories))]));
    const QByteArray legacy = "[" + entries.join(',').toUtf8() + "]";
    Owned<NotificationCenter> notifications{std::make_unique<NotificationCenter>()};
    struct FirstStart {
        QTemporaryDir folder;
        DatabaseManager database{folder.path()};
        UserDefaults defaults{folder.filePath("defaults.conf")};
        NotesManager notes{database, defaults, Clock::system()};
    };
    std::unique_ptr<FirstStart> start;
    for (auto _ : state) {
        state.PauseTiming();
        start.reset(); // made and ended outside the timing
        start = std::make_unique<FirstStart>();
        start->defaults.setValue(NotesManager::legacyNotesKey, legacy);
        state.ResumeTiming();
        start->notes.importLegacyNotes();
    }
}
BENCHMARK(BM_LegacyMove)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksInTemporaryHome(argc, argv);
}
