/*
 * Covers spoken text being turned into file paths and file trees, and the project index that
 * stands behind it. FileNames fills the index through FilesManager and sends text through the
 * parser, whose answers must follow each change to the index, whichever connection made it. The
 * FileForest test checks how a flat list of paths becomes a tree, with no database involved.
 * FileIndexStore looks at the stored rows themselves: how settings and file rows are written, and
 * how strictly they are read back.
 */
#include "commands/FileParserService.h"
#include "storage/DatabaseManager.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "tools/FilesManager.h"

#include <gtest/gtest.h>

namespace {

// The project index of the test's database, filled the way the folder scan fills it.
class FileNames : public ::testing::Test {
protected:
    // Paths are inserted relative to this folder, so the index needs it before any text is
    // processed.
    void SetUp() override { files.saveSelectedDirectory(root); }

    // An empty relative path stands for the root folder itself. Otherwise "docs/agenda.txt" is
    // stored as name "agenda.txt" with the full path below root. A failed ASSERT leaves this
    // helper, not the test that called it.
    void add(const QString& relative, FileItemType type = FileItemType::file, bool included = true) {
        const QString path = relative.isEmpty() ? root : root + "/" + relative;
        ASSERT_TRUE(files.insertFile(path.section('/', -1), path, type, included));
    }
    void autoPaths(const QString& value = "true") { files.saveSetting("autoIncludeFilePath", value); }
    QString process(const QString& text, bool editing = false) { return parser.processText(text, editing); }

    // Order matters in these members: files is built on the database and parser on files, so each
    // must be declared after what it uses.
    TestServices services_{AppServices::Layer::storage};
    FilesManager files{services_.database()};
    SqlProbe sql{services_.database().db()};
    FileParserService parser{files};
    const QString root = "/home/ana/proj";
};

TEST_F(FileNames, TidyPassesRunUnlessASelectionIsEdited) {
    // Spaces before punctuation and just inside brackets go, and repeated dots shrink to one, so
    // an ellipsis comes out as a single full stop.
    const QList<std::pair<QString, QString>> cases{{"Hello  world .", "Hello world."},
                                                   {"a . , b", "a, b"},
                                                   {"( x ) [ y ] { z }", "(x) [y] {z}"},
                                                   {"end..", "end."},
                                                   {"wait...", "wait."},
                                                   {"", ""}};
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(process(input), expected) << input.toStdString();
    // With editing on, the space before the comma stays: the text goes through as it was given.
    EXPECT_EQ(process("Hello ,", true), "Hello ,");
}

TEST_F(FileNames, TheSwitchTakesOnlyTrue) {
    add("docs/agenda.txt");
    // Surrounding white space is ignored, but case is not: " true\n" turns the switch on, "True"
    // does not.
    for (const auto& [value, on] :
         QList<std::pair<QString, bool>>{{"True", false}, {"1", false}, {" true\n", true}}) {
        autoPaths(value);
        EXPECT_EQ(parser.isAutoIncludeFilePathEnabled(), on) << value.toStdString();
    }
}

TEST_F(FileNames, SpokenFileNamesBecomePaths) {
    autoPaths();
    add("", FileItemType::folder);
    add("docs", FileItemType::folder);
    add("docs/agenda.txt");
    add("a/config.json");
    add("b/config.json");
    add("test.txt");
    add("unit_test.txt");
    add("SalesReportSummary.txt");
    // Not included, so its spoken name must stay plain text.
    add("hidden.txt", FileItemType::file, false);
    // Two files of the same name are both written, separated by a space. A name of several words
    // matches without "dot txt", so "sales report summary" is replaced and "dot txt" stays behind.
    // In "unit test dot txt" the one-word test.txt takes the match and "unit" is left over, while
    // "unit test txt" finds unit_test.txt. A folder needs the word "directory" before or after it,
    // and the root folder becomes a single dot.
    const QList<std::pair<QString, QString>> cases{
        {"open agenda dot txt now", "open ./docs/agenda.txt now"},
        {"open agenda now", "open agenda now"}, // a one-word name needs its extension
        {"config dot json", "./a/config.json ./b/config.json"},
        {"unit test txt", "./unit_test.txt"},
        {"unit test dot txt", "unit ./test.txt"},
        {"sales report summary dot txt", "./SalesReportSummary.txt dot txt"},
        {"hidden dot txt", "hidden dot txt"},
        {"open the docs directory", "open the ./docs directory"},
        {"Directory DOCS please", "Directory ./docs please"},
        {"directory foo", "directory foo"},
        {"the proj directory", "the . directory"},
    };
    for (const auto& [spoken, expected] : cases)
        EXPECT_EQ(process(spoken), expected) << spoken.toStdString();
}

TEST_F(FileNames, ARenamedFileIsKnownAfterTheNextScan) {
    autoPaths();
    add("old_name.txt");
    EXPECT_EQ(process("see old name txt"), "see ./old_name.txt");
    // Written straight to the table, around FilesManager. There is no WHERE clause because the
    // index holds a single row.
    sql.exec("UPDATE files SET name = 'new_name.txt', path = '" + root + "/new_name.txt'");
    EXPECT_EQ(process("see old name txt"), "see old name txt");
    EXPECT_EQ(process("see new name txt"), "see ./new_name.txt");
}

// The parser keeps its names between dictations; every way the index can change must reach it.
TEST_F(FileNames, TheNamesFollowEveryWriteToTheIndex) {
    autoPaths();
    add("old_name.txt");
    ASSERT_EQ(process("see old name txt"), "see ./old_name.txt");

    // A change made here does not pass through the connection the parser reads with, so names kept
    // from the last call have to be recognized as out of date by other means.
    SqlProbe other(services_.database().filePath()); // another connection, as another program would
    ASSERT_TRUE(other.exec("UPDATE files SET name = 'second.txt', path = '" + root + "/second.txt'"));
    EXPECT_EQ(process("see old name txt"), "see old name txt");
    EXPECT_EQ(process("see second txt"), "see ./second.txt");

    // The rows stay as they are; just the folder that paths are shown relative to changes, so the
    // same file now reads ./ana/proj/second.txt.
    files.saveSelectedDirectory("/home");
    EXPECT_EQ(process("see second txt"), "see ./ana/proj/second.txt");
    // Put back so that the paths added below are again shown relative to root.
    files.saveSelectedDirectory(root);

    // A table dropped and made again: its rows are new, and the old triggers went with it.
    ASSERT_TRUE(sql.exec("DROP TABLE files"));
    // The new table is empty and has no triggers, so the parser cannot rely on them to learn that
    // its names are gone.
    ASSERT_TRUE(sql.exec("CREATE TABLE files (id TEXT PRIMARY KEY, name TEXT, path TEXT, type TEXT, "
                         "isIncluded INTEGER, createdAt TEXT, updatedAt TEXT)"));
    EXPECT_EQ(process("see second txt"), "see second txt");
    add("third.txt");
    // Proves both halves at once: the new file is found, and the one from the dropped table has
    // not come back.
    EXPECT_EQ(process("see third txt and second txt"), "see ./third.txt and second txt");

    files.deleteAllFiles();
    EXPECT_EQ(process("see third txt"), "see third txt");
}

// Spoken names are matched without regard to case, also where lower-casing and case folding differ.
TEST_F(FileNames, SpokenNamesMatchInAnyCase) {
    autoPaths();
    for (const char* name : {"Readme.md", "résumé.txt", "straße.txt", "Σοφος.txt", "Kelvin.txt"})
        add(name);
    // Capital ẞ lower-cases to ß, but full case folding makes it "ss". Lower-casing Σ letter by
    // letter gives σ, while the stored name ends in ς, which just folding makes equal. U+212A is
    // the Kelvin sign, a character of its own that lower-cases to a plain k.
    const QList<std::pair<QString, QString>> cases{
        {"README dot md", "./Readme.md"},        {"RÉSUMÉ DOT TXT", "./résumé.txt"},
        {"STRAẞE dot txt", "./straße.txt"},      {"ΣΟΦΟΣ dot txt", "./Σοφος.txt"},
        {"\u212Aelvin dot txt", "./Kelvin.txt"},
    };
    for (const auto& [spoken, expected] : cases)
        EXPECT_EQ(process(spoken), expected) << spoken.toStdString();
}

TEST_F(FileNames, TheFileMapDrawsTheIncludedTree) {
    add("", FileItemType::folder);
    // The folder is left out but the file inside it is included: the tree must drop both, as the
    // file has no drawn parent.
    add("build", FileItemType::folder, false);
    add("build/out.o");
    add("src", FileItemType::folder);
    add("src/util.txt");
    add("src/main.txt");
    add("src/Zeta", FileItemType::folder);
    add("README.md");
    // Folders come before files, and names are sorted within each group: Zeta stands above
    // main.txt, and main.txt above util.txt although it was inserted later.
    const QString tree = "proj\n"
                         "├── src\n"
                         "│   ├── Zeta\n"
                         "│   ├── main.txt\n"
                         "│   └── util.txt\n"
                         "└── README.md\n";
    EXPECT_EQ(parser.generateFileTree(), tree);
    // The phrase is cut out and the tree is put after the remaining text. That text gets a full
    // stop unless it already ends a sentence, as the question mark shows. "failed map" counts as a
    // spoken form of the phrase. A cut in mid-sentence leaves both spaces, and "file maps" leaves
    // its "s" behind as a sentence.
    const QList<std::pair<QString, QString>> cases{
        {"Here is the project tolva file map.", "Here is the project.\n\n" + tree + "\n"},
        {"Tolva filemap", tree + "\n"},
        {"What do you think? Tolva failed map", "What do you think?\n\n" + tree + "\n"},
        {"tolva file maps", "s.\n\n" + tree + "\n"},
        {"Here tolva file map is the tree", "Here  is the tree.\n\n" + tree + "\n"},
    };
    for (const auto& [spoken, expected] : cases)
        EXPECT_EQ(process(spoken), expected) << spoken.toStdString();
    // A comma inside the phrase prevents the match, and the text stays as it was.
    EXPECT_EQ(process("tolva, file map"), "tolva, file map");
}

TEST_F(FileNames, AnEmptyIndexAnswersTheMapWithASentence) {
    // The sentence takes the place of the tree and is followed by a blank line, so text pasted
    // after it starts apart.
    EXPECT_EQ(process("tolva filemap"), QString(FileParserService::noFilesText) + "\n\n");
}

TEST(FileForest, RootsAndChildrenFollowThePaths) {
    // The id is the path, so two items made from one path are equal in id as well.
    const auto item = [](const QString& path, FileItemType type = FileItemType::folder) {
        FileItem made;
        made.id = path;
        made.name = path.section('/', -1);
        made.path = path;
        made.type = type;
        return made;
    };
    // Writes a tree as text, with children in brackets, such as "/p(/p/a)". The lambda receives
    // itself as self in order to recurse, and that needs the return type to be spelled out.
    const auto shape = [](const auto& self, const QList<FileItem>& items) -> QString {
        QStringList parts;
        for (const FileItem& i : items)
            parts << i.path + (i.children.isEmpty() ? QString() : "(" + self(self, i.children) + ")");
        return parts.join(' ');
    };
    // A file with no listed folder above it is dropped, whereas such a folder becomes a root.
    // Parents are matched on whole path parts, so /p/ab is not a child of /p/a, and a folder p
    // inside /p/a is kept apart from /p. When a folder is listed twice, both copies get its
    // children.
    const QList<std::pair<QList<FileItem>, QString>> cases{
        {{}, ""},
        {{item("/p/x", FileItemType::file)}, ""},
        {{item("/p"), item("/p/a"), item("/p/ab"), item("/p/a/x", FileItemType::file)},
         "/p(/p/a(/p/a/x) /p/ab)"},
        {{item("/p"), item("/p/a"), item("/p/a/p"), item("/p/a/p/b", FileItemType::file)},
         "/p(/p/a(/p/a/p(/p/a/p/b)))"},
        {{item("/p"), item("/q/r"), item("top"), item("/q/r/f", FileItemType::file)}, "/p /q/r(/q/r/f) top"},
        {{item("/p"), item("/p/d"), item("/p/d"), item("/p/d/f", FileItemType::file)},
         "/p(/p/d(/p/d/f) /p/d(/p/d/f))"},
    };
    for (const auto& [flat, expected] : cases)
        EXPECT_EQ(shape(shape, FileItems::buildForest(flat)), expected) << expected.toStdString();
}

// Has no FilesManager of its own: the tests create theirs, because creating one is part of what
// they check.
class FileIndexStore : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::storage};
    SqlProbe sql{services_.database().db()};
};

TEST_F(FileIndexStore, SettingsAreOneRowPerKeyAndReadStrictly) {
    FilesManager files(services_.database());
    EXPECT_EQ(files.getSetting("never"), std::nullopt);
    EXPECT_TRUE(files.saveSetting("k", "one"));
    EXPECT_TRUE(files.saveSetting("k", "two"));
    // The second save must replace the first, leaving one row for the key.
    EXPECT_EQ(sql.rows("SELECT value FROM file_settings WHERE key = 'k'"), QStringList{"two"});
    EXPECT_TRUE(sql.value("SELECT updatedAt FROM file_settings").endsWith(" +0000"));

    EXPECT_TRUE(files.saveIgnoreSettings(true, {"build/", "ö"}));
    // The list is stored as compact JSON, which escapes the slash but keeps ö as it is.
    EXPECT_EQ(files.getSetting("customIgnorePatterns"), R"(["build\/","ö"])");
    EXPECT_EQ(files.loadIgnoreSettings().customPatterns, (QStringList{"build/", "ö"}));
    EXPECT_TRUE(files.loadIgnoreSettings().useGitIgnore);
    EXPECT_TRUE(files.saveIgnoreSettings(false, {}));
    EXPECT_EQ(files.getSetting("customIgnorePatterns"), "[]");

    // Read more strictly than the path switch above: here a leading space is enough to make the
    // value count as off.
    files.saveSetting("useGitIgnore", " true");
    // One element that is not text discards the whole list; "a" is not kept on its own.
    files.saveSetting("customIgnorePatterns", R"(["a", 1])");
    const FilesManager::IgnoreSettings read = files.loadIgnoreSettings();
    EXPECT_FALSE(read.useGitIgnore);
    EXPECT_TRUE(read.customPatterns.isEmpty());
}

TEST_F(FileIndexStore, RowsLoadWithStrictTypesAndLegacyKeysGoAtStart) {
    {
        // The block ends the life of this manager, so the one created after it acts as a new start
        // on the same database.
        FilesManager files(services_.database());
        ASSERT_TRUE(files.insertFile("p", "/p", FileItemType::folder, true));
        const auto file = files.insertFile("f", "/p/f", FileItemType::file, true);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->id, file->id.toUpper());
        // 36 characters is a UUID with its hyphens and without braces.
        EXPECT_EQ(file->id.size(), 36);
        // These rows go around FilesManager to store values it might not write itself. 'File' is
        // not exactly 'file', so g is read as a folder; 2 is not 1, so h is read as not included.
        // The children list below marks these as "g/" and "h-".
        sql.exec("INSERT INTO files VALUES ('x', 'g', '/p/g', 'File', 1, '', '')");
        sql.exec("INSERT INTO files VALUES ('y', 'h', '/p/h', 'file', 2, '', '')");
        const QList<FileItem> forest = files.loadAll();
        ASSERT_EQ(forest.size(), 1);
        QStringList children;
        for (const FileItem& child : forest.first().children)
            children << child.name + (child.type == FileItemType::folder ? "/" : "") +
                            (child.isIncluded ? "" : "-");
        EXPECT_EQ(children, (QStringList{"f", "g/", "h-"}));
        // Updating or deleting an id that does not exist still counts as success.
        EXPECT_TRUE(files.updateFile("nope", "a", "/a", FileItemType::file, true));
        EXPECT_TRUE(files.deleteFile("nope"));
        files.saveSetting("includeFileVoiceKey", "true");
        files.saveSetting("autoAppendFileContents", "true");
        files.saveSetting("selectedDirectory", "/p");
    }
    // Creating the manager is the step under test: it removes the two legacy settings and keeps
    // selectedDirectory.
    FilesManager restarted(services_.database());
    EXPECT_EQ(sql.rows("SELECT key FROM file_settings ORDER BY key"), QStringList{"selectedDirectory"});
}

} // namespace
