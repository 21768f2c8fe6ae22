// The tools screens at scale: a project of 100,000 entries (20 .gitignore and 5 custom patterns) walked and
// written into files, the transaction alone, the longest pause of the GUI thread while the indexer runs on
// its worker, and the Dictionary screen over 10,000 words opened and filtered by one keystroke.
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "tools/FilesManager.h"
#include "tools/ProjectIndex.h"
#include "tools/WordListModels.h"
#include "tools/WordListViews.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Spread over parent folders of 50 each, so the walk goes down two levels below the root before it
// meets a file.
constexpr int folders = 1000;
constexpr int filesPerFolder = 99; // with the folders themselves, 100,000 entries

// A mix of plain names, a wildcard and a folder pattern. The generated names look like m0, d0 and
// f0.ts and fit none of them, so matching costs time but leaves the number of entries as it is.
const QStringList customPatterns = {"node_modules", "*.tmp", "cache/", ".DS_Store", "coverage"};

// The generated project, made once for the run.
struct Project {
    QTemporaryDir dir;
    // Its initializer calls dir, so it has to stay below that member.
    QString root = dir.filePath("project");

    Project() {
        QStringList gitIgnore;
        // Even numbers give folder patterns and odd ones wildcards: "skip0/", "*.gen1", "skip2/"
        // and so on, ten of each. They too fit none of the generated names.
        for (int i = 0; i < 20; ++i)
            gitIgnore << (i % 2 ? QStringLiteral("*.gen%1").arg(i) : QStringLiteral("skip%1/").arg(i));
        QDir().mkpath(root);
        QFile ignore(root + "/.gitignore");
        // qFatal() ends the program, so no benchmark reports a time for a project that was only
        // partly written.
        if (!ignore.open(QIODevice::WriteOnly))
            qFatal("could not write the .gitignore");
        ignore.write(gitIgnore.join('\n').toUtf8());
        for (int f = 0; f < folders; ++f) {
            // Whole-number division groups the folders: d0 to d49 go into m0, and d999 goes into
            // m19.
            const QString folder = QStringLiteral("%1/m%2/d%3").arg(root).arg(f / 50).arg(f);
            QDir().mkpath(folder);
            for (int i = 0; i < filesPerFolder; ++i) {
                // Opening for writing creates the file, and nothing is put into it: the project
                // needs names to walk, not contents.
                QFile file(QStringLiteral("%1/f%2.ts").arg(folder).arg(i));
                if (!file.open(QIODevice::WriteOnly))
                    qFatal("could not write the project");
            }
        }
    }
    // Made at the first call, so a run filtered to the dictionary benchmarks does not write the
    // project's files at all.
    static Project& shared() {
        static Project project;
        return project;
    }
};

// Reads the .gitignore again at each call. BM_WalkAndWrite calls this inside its loop and so times
// the reading too, while BM_WriteTransaction calls it once before the clock starts.
ProjectIndex::IgnoreRules rules(const Project& project) {
    return ProjectIndex::IgnoreRules(customPatterns, true, ProjectIndex::readGitIgnore(project.root));
}

void BM_WalkAndWrite(benchmark::State& state) {
    Project& project = Project::shared();
    QTemporaryDir dbDir;
    DatabaseManager database(dbDir.path());
    // The database lives as long as this call, not one round, so the second and third rounds write
    // into what the round before left.
    FilesManager files(database);
    for (auto _ : state) {
        const auto rows = ProjectIndex::walk(project.root, rules(project));
        if (!rows || !ProjectIndex::write(files, *rows))
            state.SkipWithError("scan failed");
        state.counters["rows"] = double(rows->size());
    }
}
// A fixed count stops the library from choosing one by elapsed time; a single round already covers
// the whole project.
BENCHMARK(BM_WalkAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteTransaction(benchmark::State& state) {
    Project& project = Project::shared();
    QTemporaryDir dbDir;
    DatabaseManager database(dbDir.path());
    FilesManager files(database);
    // Walked once and not timed. The same rows are then written in each round, which leaves the
    // write alone in the measurement.
    const auto rows = ProjectIndex::walk(project.root, rules(project));
    for (auto _ : state) {
        if (!ProjectIndex::write(files, *rows))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// The longest gap between turns of the GUI thread's event loop while a scan runs on the worker.
void BM_GuiThreadDuringScan(benchmark::State& state) {
    Project& project = Project::shared();
    QTemporaryDir dbDir;
    DatabaseManager database(dbDir.path());
    FilesManager files(database);
    ProjectIndexer indexer(files);
    for (auto _ : state) {
        qint64 longest = 0;
        QElapsedTimer gap;
        // Started before the indexer, so the time that start() itself holds the GUI thread counts
        // as part of the first gap.
        gap.start();
        indexer.start(project.root, true, customPatterns);
        while (indexer.isRunning()) {
            // Handles pending events for about a millisecond at most and comes back when there are
            // none, so a long gap means that some handler, or start(), held the thread.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // restart() returns the elapsed time and begins again in one step, so no time is lost
            // between two gaps. It counts whole milliseconds: a gap of 0.9 ms reads as 0.
            longest = std::max(longest, gap.restart());
        }
        // Set anew in each round, so the reported value is that of the last one.
        state.counters["longest_gap_ms"] = double(longest);
    }
}
BENCHMARK(BM_GuiThreadDuringScan)->Unit(benchmark::kMillisecond)->Iterations(3);

// The shared services the screens reach, over a dictionary of 10,000 words.
struct Screens {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};
    // Each registration stands below the object it registers and is therefore destroyed before it.
    SharedInstance<UserDefaults>::Registration defaultsRegistration{defaults};
    NotificationCenter center;
    SharedInstance<NotificationCenter>::Registration centerRegistration{center};
    std::unique_ptr<DictionaryList> words;

    Screens() {
        QList<DictionaryWord> list;
        for (int i = 0; i < 10000; ++i)
            list << DictionaryWord{.word = QStringLiteral("term%1 word").arg(i)};
        // Saved before the list is made from the same defaults, so the 10,000 words are there when
        // it is built.
        DictionaryWord::saveAll(defaults, list);
        words = WordLists::makeDictionary(defaults);
    }
    static Screens& shared() {
        static Screens screens;
        return screens;
    }
};

void BM_DictionaryScreenOpen(benchmark::State& state) {
    Screens& screens = Screens::shared();
    for (auto _ : state) {
        // The view is built and destroyed in every round, both within the timing, while the word
        // list behind it is shared and stays.
        DictionaryView view(nullptr, *screens.words);
        view.resize(800, 600);
        view.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DictionaryScreenOpen)->Unit(benchmark::kMillisecond);

void BM_DictionaryFilterKeystroke(benchmark::State& state) {
    Screens& screens = Screens::shared();
    DictionaryView view(nullptr, *screens.words);
    view.resize(800, 600);
    view.show();
    QLineEdit* search = nullptr;
    // The search field is known by its placeholder text, which must stay equal, letter for letter,
    // to the one the screen sets.
    for (QLineEdit* field : view.findChildren<QLineEdit*>()) {
        if (field->placeholderText() == "Search dictionary words...")
            search = field;
    }
    int next = 0;
    for (auto _ : state) {
        // Goes from term0 to term99 and round again, so the text differs from the round before;
        // QLineEdit reports no change for equal text. The size of the result varies: 1,111 words
        // begin with "term7", 111 with "term12" and one with "term0".
        search->setText(QStringLiteral("term%1").arg(next++ % 100));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DictionaryFilterKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The dictionary views are widgets, which need a QApplication before the first of them is
    // built.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // An argument the library did not take ends the run here, before the 100,000 entries are
    // written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
