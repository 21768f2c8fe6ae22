/*
 * Runs the project index over real folders in a temporary directory and a real database. Patterns
 * from .gitignore and custom ones become ignore rules, the walk turns a folder into rows under
 * those rules, and the write puts the rows in place of the previous index. A write that fails or
 * is cancelled leaves the previous index as it was, while a refused folder below the root just
 * drops out with its contents. The last tests check rules of the file helper panel and the tool
 * tabs, which need neither folders nor database.
 */
#include "tools/ProjectIndex.h"
#include "storage/DatabaseManager.h"
#include "support/SqlProbe.h"
#include "tools/FileHelperPanel.h"
#include "tools/FilesManager.h"
#include "tools/ToolsView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Makes missing parent folders and empties an existing file, which lets scanned write a new
// .gitignore for each case.
void writeFile(const QString& path, const QByteArray& content = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The project: .git/, .gitignore, src/a.ts, src/logs (a file), build/out.js, logs/x.txt, dist/d.js, .env,
// a.logger.txt, debug.log and link, a link to src.
class Project : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // One level below dir, so that the database and the other folders of these tests lie beside
    // the project and are not walked with it.
    QString root = dir.filePath("proj");

    void SetUp() override {
        for (const QString& file :
             QStringList{".git/HEAD", "src/a.ts", "src/logs", "build/out.js", "logs/x.txt", "dist/d.js",
                         ".env", "a.logger.txt", "debug.log"})
            writeFile(root + "/" + file);
        ASSERT_TRUE(QFile::link(root + "/src", root + "/link"));
    }

    QStringList scanned(const QString& gitIgnore, bool use, const QStringList& custom) {
        // Written even when use is false, so such a case shows that the rules leave its patterns
        // out, not that the file is missing.
        writeFile(root + "/.gitignore", gitIgnore.toUtf8());
        const ProjectIndex::IgnoreRules rules(custom, use, ProjectIndex::readGitIgnore(root));
        const auto rows = ProjectIndex::walk(root, rules);
        QStringList paths;
        for (const ProjectIndex::FileRow& row : *rows)
            paths << QDir(root).relativeFilePath(row.path) + (row.type == "folder" ? "/" : "");
        paths.sort();
        return paths;
    }
};

TEST(GitIgnore, KeepsTrimmedPatternsWithoutBlanksCommentsAndNegationsWhateverTheLineEnds) {
    // The repeated "build/" is kept: the parser does not remove duplicates.
    const QStringList expected = {"build/", "*.log", "/dist", "build/"};
    EXPECT_EQ(ProjectIndex::parseGitIgnore("build/\n# c\n\n!keep.log\n  *.log  \n/dist\nbuild/"), expected);
    EXPECT_EQ(
        ProjectIndex::parseGitIgnore("build/\r\n# c\r\n\r\n!keep.log\r\n  *.log  \r\n/dist\r\nbuild/\r\n"),
        expected);
    EXPECT_EQ(ProjectIndex::parseGitIgnore(QString("a\u2028b\rc")), (QStringList{"a", "b", "c"}));
}

TEST_F(Project, ExclusionRulesPerGitIgnoreAndCustomPatterns) {
    // What a walk gives when no pattern applies. .git is not in it although no rule names it, so
    // it is left out whatever the patterns say.
    const QStringList everything = {
        ".",         ".env", ".gitignore", "a.logger.txt", "build/", "build/out.js", "debug.log", "dist/",
        "dist/d.js", "link", "logs/",      "logs/x.txt",   "src/",   "src/a.ts",     "src/logs"};
    auto without = [&](const QStringList& gone) {
        QStringList kept = everything;
        for (const QString& path : gone)
            kept.removeAll(path);
        return kept;
    };
    struct Case {
        QString gitIgnore;
        bool use;
        QStringList custom;
        QStringList expected;
    };
    // From .gitignore, *.log takes a.logger.txt too; as a custom pattern it takes debug.log alone.
    // In "*.t*s" an s has to follow the .t, so logs/x.txt stays. "de?bug*" reads the question mark
    // as making the e optional; as a wildcard for one character it would not match debug.log.
    const QList<Case> cases = {
        {"build/\n# c\n", true, {}, without({"build/", "build/out.js"})},
        {"build/\n# c\n", false, {}, everything},
        {"*.log", true, {}, without({"a.logger.txt", "debug.log"})}, // unanchored: a.logger.txt too
        {"*.t*s", true, {}, without({"src/a.ts"})},                  // the pieces in their order
        {"de?bug*", true, {}, without({"debug.log"})},               // other expression syntax stays
        {"", false, {"*.log"}, without({"debug.log"})},
        {"/dist", true, {}, everything},
        {"logs/", true, {}, without({"logs/", "logs/x.txt"})}, // the folder, not the file src/logs
        {"", false, {"proj"}, {"."}},                          // inside the root path: only the root row
        {"", false, {"src/"}, without({"src/", "src/a.ts", "src/logs"})},
    };
    for (const Case& c : cases) {
        // The root shows as "./"; normalise to ".".
        QStringList got = scanned(c.gitIgnore, c.use, c.custom);
        got.replaceInStrings(QRegularExpression("^\\./$"), ".");
        EXPECT_EQ(got, c.expected) << c.gitIgnore.toStdString() << " use=" << c.use
                                   << " custom=" << c.custom.join(',').toStdString();
    }
}

// The link points to src, a folder, yet its row says file. If it were entered, the contents of src
// would be listed twice.
TEST_F(Project, RowsCarryTheirColumnsAndALinkIsAFileNeverEntered) {
    const auto rows = ProjectIndex::walk(root, ProjectIndex::IgnoreRules({}, false, {}));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->first().path, root);
    EXPECT_EQ(rows->first().type, "folder");
    EXPECT_EQ(rows->first().name, "proj");
    const auto link = std::ranges::find_if(*rows, [&](const auto& r) { return r.path == root + "/link"; });
    ASSERT_NE(link, rows->end());
    EXPECT_EQ(link->type, "file");
    EXPECT_FALSE(
        std::ranges::any_of(*rows, [&](const auto& r) { return r.path.startsWith(root + "/link/"); }));
    EXPECT_EQ(link->id, link->id.toUpper());
    EXPECT_EQ(link->id.size(), 36);
}

class ProjectWrite : public Project {
protected:
    DatabaseManager database{dir.filePath("db")};
    FilesManager files{database};
    SqlProbe probe{database.db()};
    QString other = dir.filePath("other");

    // The id and the time are part of each line, so equal tables mean that the old rows are still
    // there, not similar ones written anew.
    QStringList table() {
        return probe.rows("SELECT id, name, path, type, isIncluded, createdAt FROM files ORDER BY path");
    }
    QList<ProjectIndex::FileRow> rowsOf(const QString& folder) {
        return *ProjectIndex::walk(folder, ProjectIndex::IgnoreRules({}, false, {}));
    }
    // Puts the files in one folder, so a walk gives one row more than their number, the folder's
    // own.
    void makeOther(int files) {
        for (int i = 0; i < files; ++i)
            writeFile(QStringLiteral("%1/f%2.txt").arg(other).arg(i));
    }
};

TEST_F(ProjectWrite, AFailedDeleteAFailingStatementOrACancelKeepsThePreviousIndexExactly) {
    makeOther(5);
    ASSERT_TRUE(ProjectIndex::write(files, rowsOf(root)));
    const QStringList before = table();
    ASSERT_EQ(before.size(), rowsOf(root).size());
    EXPECT_EQ(before.first().section('|', 4, 4), "1");
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000$")
                    .match(before.first().section('|', 5, 5))
                    .hasMatch());

    const auto folderNamed = [&] { return files.getSetting("selectedDirectory"); };
    EXPECT_EQ(folderNamed(), root);

    ASSERT_TRUE(
        probe.exec("CREATE TRIGGER no_delete BEFORE DELETE ON files BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    EXPECT_FALSE(ProjectIndex::write(files, rowsOf(other)));
    EXPECT_EQ(table(), before);
    ASSERT_TRUE(probe.exec("DROP TRIGGER no_delete;"));

    // A statement failing for the database, not for its row, after three rows.
    ASSERT_TRUE(
        probe.exec("CREATE TRIGGER overflow BEFORE INSERT ON files WHEN (SELECT count(*) FROM files) >= 3 "
                   "BEGIN SELECT abs(-9223372036854775807 - 1); END;"));
    // The fourth insert finds three rows. The absolute value of the smallest 64-bit integer does
    // not fit, so SQLite reports an overflow instead of a refused row, and the delete and the
    // inserts before it have to be undone.
    EXPECT_FALSE(ProjectIndex::write(files, rowsOf(other)));
    EXPECT_EQ(table(), before);
    ASSERT_TRUE(probe.exec("DROP TRIGGER overflow;"));

    // Set before the start, so both the write and the walk have to notice it and report failure.
    std::atomic<bool> cancelled{true};
    EXPECT_FALSE(ProjectIndex::write(files, rowsOf(other), &cancelled));
    EXPECT_FALSE(ProjectIndex::walk(other, ProjectIndex::IgnoreRules({}, false, {}), &cancelled));
    EXPECT_EQ(table(), before);

    // A refused root row keeps the previous index too.
    ASSERT_TRUE(probe.exec("CREATE TRIGGER no_root BEFORE INSERT ON files WHEN NEW.path = '" + other +
                           "' BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    // Unlike a refused row further down, a refused root fails the whole write, since the other
    // rows lie under it.
    EXPECT_FALSE(ProjectIndex::write(files, rowsOf(other)));
    EXPECT_EQ(table(), before);
    EXPECT_EQ(folderNamed(), root);
}

TEST_F(ProjectWrite, ARefusedFolderRowLeavesOutTheFolderWithItsContentsAndTheRestIsWritten) {
    ASSERT_TRUE(probe.exec("CREATE TRIGGER no_src BEFORE INSERT ON files WHEN NEW.name = 'src' "
                           "BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    ASSERT_TRUE(ProjectIndex::write(files, rowsOf(root)));
    const QStringList paths = probe.rows("SELECT path FROM files");
    EXPECT_FALSE(paths.contains(root + "/src"));
    EXPECT_FALSE(paths.contains(root + "/src/a.ts"));
    EXPECT_TRUE(paths.contains(root + "/dist/d.js"));
    // Three rows are missing: src, src/a.ts and src/logs. The link stays, being a row of its own
    // outside src.
    EXPECT_EQ(paths.size(), rowsOf(root).size() - 3);
}

TEST_F(ProjectWrite, OfTwoQuickChoicesOnlyTheLastFolderIsIndexed) {
    makeOther(3);
    const QString big = dir.filePath("big");
    // 3000 files over 30 folders give the first job enough work that the second start can come
    // while it still runs.
    for (int i = 0; i < 3000; ++i)
        writeFile(QStringLiteral("%1/d%2/f%3.txt").arg(big).arg(i % 30).arg(i));
    ProjectIndexer indexer(files);
    QStringList finished;
    QObject::connect(&indexer, &ProjectIndexer::finished, [&](const QString& folder, bool written) {
        if (written)
            finished << folder;
    });
    indexer.start(big, true, {});
    indexer.start(other, true, {});
    indexer.waitForIdle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !indexer.isRunning(); }));
    // The big folder may have been written before the second start took over, so just the last
    // name counts.
    EXPECT_EQ(finished.last(), other);
    // Three files and the folder itself.
    EXPECT_EQ(probe.value("SELECT count(*) FROM files"), "4");
    EXPECT_EQ(probe.value("SELECT count(*) FROM files WHERE path NOT LIKE '" + other + "%'"), "0");
}

TEST(FileHelperPanelRules, FolderNameChipAndFilterBlock) {
    for (const auto& [path, name] :
         {std::pair{"/Users/a/work/app", "app"}, {"/Users/a/work/app/", "app"}, {"/", "/"}})
        EXPECT_EQ(ProjectIndex::folderName(path), name) << path;
    EXPECT_EQ(FileHelperPanel::gitIgnoreChipText(12), ".gitignore (12)");
    EXPECT_EQ(FileHelperPanel::gitIgnoreChipText(0), ".gitignore");
    const auto state = [](bool useGitIgnore, QStringList custom, QStringList gitIgnore) {
        FileHelperState made;
        made.useGitIgnore = useGitIgnore;
        made.customIgnorePatterns = std::move(custom);
        made.gitIgnorePatterns = std::move(gitIgnore);
        return made;
    };
    // Filters show for a custom pattern in any case, but for a .gitignore pattern only while
    // useGitIgnore is on.
    const QList<std::pair<FileHelperState, bool>> blocks = {
        {state(true, {}, {"a"}), true},
        {state(true, {}, {}), false},
        {state(true, {"build/"}, {}), true},
        {state(false, {}, {"a"}), false},
        {state(false, {"node_modules", "*.log"}, {}), true},
    };
    for (const auto& [shownState, shown] : blocks)
        EXPECT_EQ(FileHelperPanel::showsFilters(shownState), shown);
}

TEST(ToolsTabs, OnlyTheExactRawValuesMakeATabAndTheColumnOrderIsFixed) {
    // Nothing is trimmed and case counts: "Styles" finds no tab while "styles" does.
    for (const QString& raw : QStringList{"vocab", "Styles", "tools ", ""})
        EXPECT_EQ(ToolsTabs::fromRawValue(raw), std::nullopt) << raw.toStdString();
    EXPECT_EQ(ToolsTabs::fromRawValue("styles"), ToolsTab::styles);
    QStringList titles;
    for (ToolsTab tab : ToolsTabs::allCases())
        titles << ToolsTabs::title(tab);
    EXPECT_EQ(titles, (QStringList{"Assistants", "Styles", "Snippets", "Dictionary"}));
}

} // namespace
