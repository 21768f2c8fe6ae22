// The voice commands at the size of a long-used program: 500 notes (50 of them "Substitute"), 100 snippets
// and a project of 20,000 indexed files. A dictation's 40 words go through the parser and the spoken file
// names once the name cache is built; the cache is rebuilt from scratch and serves a first dictation; the
// file map draws the whole tree.
#include "commands/FileParserService.h"
#include "commands/ParserService.h"
#include "core/StoredValue.h"
#include "notes/NotesManager.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "tools/FilesManager.h"
#include "tools/VocabularyReplacement.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>

namespace {

constexpr int noteCount = 500;
constexpr int snippetCount = 100;
constexpr int folderCount = 400;
constexpr int filesPerFolder = 49; // with the folders and the root: 20,001 rows
// Prefix of the inserted rows' paths; the benchmark itself creates no files there.
const QString root = "/home/user/project";

// 40 words naming a file, a folder and a "Substitute" note's voice key.
const QString transcript =
    "Please open the report summary dot txt in the module12 directory and compare it with module17 helper3 "
    "cpp, then write a short note to the team about keyword 10 and the results of the test run from "
    "yesterday evening okay";

// One filled database with the services over it, built anew by each benchmark function outside its
// timed loop. Member order matters: destruction runs from the bottom up, so the parser goes before
// the notes, defaults and database it was handed, and the temporary folder is removed last, after
// the database that lives in it.
struct Store {
    QTemporaryDir folder;
    Owned<NotificationCenter> notifications{std::make_unique<NotificationCenter>()};
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<FilesManager> files;
    std::unique_ptr<ParserService> parser;

    Store() {
        database = std::make_unique<DatabaseManager>(folder.path());
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        notes = std::make_unique<NotesManager>(*database, *defaults, Clock::system());
        files = std::make_unique<FilesManager>(*database);
        const NotesList list = *notes->activeList();
        sqlite3* db = database->db();
        // One transaction spans the 500 notes and 20,001 file rows; without it SQLite would commit
        // every insert separately and the set-up would take far longer.
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (int i = 0; i < noteCount; ++i) {
            NoteItem note;
            note.id = QUuid::createUuid();
            note.listId = list.id;
            note.voiceKey = QString("keyword %1").arg(i);
            note.noteText = QString("The text of note %1").arg(i);
            // Every tenth note, i = 0, 10, ... 490, gives the 50 "Substitute" ones. The
            // transcript's "keyword 10" is the note with i = 10, so it is among them.
            note.category = i % 10 == 0 ? "Substitute" : "General";
            notes->insertNote(note);
        }
        files->insertFile("project", root, FileItemType::folder, true);
        // Each folder adds its own row and 49 files: 400 + 400 * 49 = 20,000 rows besides the
        // root. The spoken "module17 helper3 cpp" corresponds to module17_helper3.cpp, while
        // "report summary dot txt" has no row of that name.
        for (int f = 0; f < folderCount; ++f) {
            const QString folderPath = QString("%1/module%2").arg(root).arg(f);
            files->insertFile(QString("module%1").arg(f), folderPath, FileItemType::folder, true);
            for (int i = 0; i < filesPerFolder; ++i) {
                const QString name = QString("module%1_helper%2.cpp").arg(f).arg(i);
                files->insertFile(name, folderPath + "/" + name, FileItemType::file, true);
            }
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        files->saveSelectedDirectory(root);
        files->saveSetting("autoIncludeFilePath", "true");
        QList<VocabularyReplacement> snippets;
        // None of the keys snip0 to snip99 occurs in the transcript, so the snippets add entries
        // to look through but no replacement of their own.
        for (int i = 0; i < snippetCount; ++i)
            snippets.append({.input = QString("snip%1").arg(i), .replacement = QString("snippet %1").arg(i)});
        VocabularyReplacement::saveAll(*defaults, snippets);
        // Built last, when the notes, files and snippets are already stored, so it finds them
        // whether it reads them now or at each call. Only the database, defaults and notes are
        // supplied; the other services stay empty.
        parser = std::make_unique<ParserService>(ParserService::Services{.database = *database,
                                                                         .defaults = *defaults,
                                                                         .notes = *notes,
                                                                         .chat = {},
                                                                         .search = {},
                                                                         .isProviderVerified = {},
                                                                         .applyMode = {},
                                                                         .incrementNotesUsed = {},
                                                                         .tasks = {},
                                                                         .followUp = {}});
    }
};

// Times the two steps chained as one dictation: the parser's output is the input of the file name
// pass.
void BM_ParseAndFileNames(benchmark::State& state) {
    Store store;
    FileParserService fileNames(*store.files);
    fileNames.processText(transcript, false); // builds the name cache
    for (auto _ : state) {
        // A fresh context for each pass, so nothing recorded in it by one dictation carries over
        // to the next.
        ParserService::Context context;
        benchmark::DoNotOptimize(
            fileNames.processText(store.parser->parseTranscription(transcript, context), false));
    }
}
BENCHMARK(BM_ParseAndFileNames)->Unit(benchmark::kMillisecond);

// The service is constructed inside the loop, so each iteration starts without a name cache and
// pays for building it. The raw transcript is passed in, which keeps the parser's time out of the
// figure.
void BM_NameCacheRebuild(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        FileParserService fileNames(*store.files);
        benchmark::DoNotOptimize(fileNames.processText(transcript, false));
    }
}
BENCHMARK(BM_NameCacheRebuild)->Unit(benchmark::kMillisecond);

// One service is used for all iterations, so its construction is not timed.
void BM_FileMap(benchmark::State& state) {
    Store store;
    FileParserService fileNames(*store.files);
    for (auto _ : state)
        benchmark::DoNotOptimize(fileNames.generateFileTree());
}
BENCHMARK(BM_FileMap)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Constructed before any benchmark runs, since the stores rely on Qt, and it outlives them
    // all.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
