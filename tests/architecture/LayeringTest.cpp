// The include lines of src/ against the table of allowed directions in ARCHITECTURE.md.
#include "architecture/ArchitectureTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString sourceRoot = QStringLiteral(CORVELLAN_SOURCE_DIR);

// The "## Layers" table: the folder in the first column may include the folders listed in the second.
QMap<QString, QSet<QString>> readLayerTable(QString* error) {
    // rowsUnder() returns nothing for an unreadable file but an empty list for a missing heading,
    // which is how the two errors are told apart. On success, error is left untouched, so callers
    // pass in an empty string and assert on it before they use the table.
    const auto rows = ArchitectureTable::rowsUnder(QStringLiteral("## Layers"));
    if (!rows) {
        *error = QStringLiteral("ARCHITECTURE.md cannot be read");
        return {};
    }
    QMap<QString, QSet<QString>> table;
    for (const QStringList& cells : *rows) {
        // cells[1] is read below, so a row without a second column has to be skipped first.
        if (cells.size() < 2)
            continue;
        const QString folder = QString(cells[0]).remove(QLatin1Char('`'));
        if (folder.isEmpty())
            continue;
        QSet<QString> allowed;
        for (const QString& name : cells[1].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString trimmed = name.trimmed().remove(QLatin1Char('`'));
            // A dash or an empty cell adds nothing, yet the folder still gets its entry: a row "|
            // `core` | — |" would give core an empty set, meaning it may include only itself.
            if (!trimmed.isEmpty() && trimmed != QStringLiteral("—"))
                allowed.insert(trimmed);
        }
        table.insert(folder, allowed);
    }
    if (table.isEmpty())
        *error = QStringLiteral("ARCHITECTURE.md has no \"## Layers\" table");
    return table;
}

// The top folder of a path under src/; files directly in src/ belong to "main".
QString folderOf(const QString& relativePath) {
    // Works for include paths as well as file paths: "platform/linux/FeedUpdater.h" gives
    // "platform", "main.cpp" gives "main".
    const qsizetype slash = relativePath.indexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("main") : relativePath.left(slash);
}

struct SourceFile {
    QString path; // relative to src/
    QStringList lines;
};

QList<SourceFile> sourceFiles() {
    QList<SourceFile> files;
    // Splitting keeps empty lines, so index i is line i + 1 of the file, which the reports below
    // rely on.
    for (const auto& [path, text] : ArchitectureTable::sources())
        files.append({path, text.split(QLatin1Char('\n'))});
    return files;
}

TEST(Layering, EveryFolderUnderSrcIsNamedInTheTable) {
    QString error;
    const auto table = readLayerTable(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Only the direct subfolders of src/ are looked up. The reverse is not asked, because a "main"
    // row has no folder of its own.
    const QDir src(sourceRoot + QStringLiteral("/src"));
    for (const QString& folder : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(table.contains(folder)) << "src/" << folder.toStdString() << " is not in ARCHITECTURE.md";
    // A name in the second column needs a row too; otherwise a misspelt folder there would go
    // unnoticed while permitting nothing real.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        for (const QString& allowed : it.value())
            EXPECT_TRUE(table.contains(allowed)) << it.key().toStdString() << " may include "
                                                 << allowed.toStdString() << ", which is no folder";
}

TEST(Layering, NoIncludeRunsAgainstTheTable) {
    QString error;
    const auto table = readLayerTable(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s+"([^"]+)\")"));
    // Violations are collected rather than asserted one by one, so a single run lists them all.
    QStringList violations;
    for (const SourceFile& file : sourceFiles()) {
        const QString from = folderOf(file.path);
        // A folder without a row yields an empty set here, so each include it makes of another
        // folder is reported.
        const QSet<QString> allowed = table.value(from);
        for (qsizetype i = 0; i < file.lines.size(); ++i) {
            const auto match = include.match(file.lines[i]);
            // A quoted include without a slash names no folder, and folderOf() would wrongly count
            // it as "main".
            if (!match.hasMatch() || !match.captured(1).contains(QLatin1Char('/')))
                continue;
            const QString to = folderOf(match.captured(1));
            if (to != from && !allowed.contains(to))
                violations << QStringLiteral("src/%1:%2 includes %3")
                                  .arg(file.path)
                                  .arg(i + 1)
                                  .arg(match.captured(1));
        }
    }
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
}

// Above platform/ only its interface headers are included: which desktop family serves a facility is
// platform/'s own choice. Within platform/, the folders several families share (linux/, the Wayland
// plumbing in wayland/) include no family's folder.
TEST(Layering, PlatformFamilyFoldersStayInsidePlatform) {
    // Matches only headers in a folder below platform/ and captures that folder:
    // "platform/linux/FeedUpdater.h" gives "linux", while "platform/Workspace.h" does not match
    // and so stays open to the layers above.
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s+"platform/([^/"]+)/[^"]+")"));
    static const QSet<QString> families{QStringLiteral("x11"), QStringLiteral("wlroots"),
                                        QStringLiteral("portal")};
    // The closing slash keeps a prefix match from also taking in a sibling folder whose name
    // merely begins the same way.
    static const QSet<QString> shared{QStringLiteral("platform/linux/"), QStringLiteral("platform/wayland/")};
    // If one of these folders were renamed, the patterns below would match nothing and the test
    // would pass without checking anything, so their existence is asserted first.
    for (const QString& folder : families + QSet<QString>{QStringLiteral("linux"), QStringLiteral("wayland")})
        EXPECT_TRUE(QDir(sourceRoot + QStringLiteral("/src/platform/") + folder).exists())
            << "src/platform/" << folder.toStdString() << " is gone: the check names it";
    QStringList violations;
    for (const SourceFile& file : sourceFiles()) {
        const bool inPlatform = folderOf(file.path) == QStringLiteral("platform");
        const bool inShared =
            std::ranges::any_of(shared, [&](const QString& folder) { return file.path.startsWith(folder); });
        // Files directly in platform/ and in the family folders may include any family; only the
        // shared folders and the code outside platform/ are examined.
        if (inPlatform && !inShared)
            continue;
        for (qsizetype i = 0; i < file.lines.size(); ++i) {
            const auto match = include.match(file.lines[i]);
            // Outside platform/ any subfolder counts as a violation. In a shared folder only a
            // family's does, so linux/ may still include wayland/ and the reverse.
            if (match.hasMatch() && (!inPlatform || families.contains(match.captured(1))))
                violations << QStringLiteral("src/%1:%2 includes %3")
                                  .arg(file.path)
                                  .arg(i + 1)
                                  .arg(file.lines[i].trimmed());
        }
    }
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
}

// Operating-system headers stay behind the platform layer.
TEST(Layering, OnlyThePlatformLayerIncludesSystemDesktopHeaders) {
    // The alternatives are prefixes of the name in angle brackets: "X11/" takes in the whole
    // folder, and "glib" without a slash covers both <glib.h> and <glib-object.h>.
    static const QRegularExpression systemInclude(
        QStringLiteral(R"(^\s*#\s*include\s+<(X11/|xcb/|atspi/|qt6keychain/|keychain\.h|glib|gio/))"));
    QStringList violations;
    for (const SourceFile& file : sourceFiles()) {
        if (folderOf(file.path) == QStringLiteral("platform"))
            continue;
        for (qsizetype i = 0; i < file.lines.size(); ++i)
            if (systemInclude.match(file.lines[i]).hasMatch())
                violations
                    << QStringLiteral("src/%1:%2 %3").arg(file.path).arg(i + 1).arg(file.lines[i].trimmed());
    }
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
}

} // namespace
