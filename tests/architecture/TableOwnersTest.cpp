// The SQL of src/ against the table of owners in ARCHITECTURE.md: a table is written only by its owners,
// and read outside them only by the files its row lists.
#include "architecture/ArchitectureTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

// Named: the tests of a folder may be built as one unit, beside LayeringTest's helpers.
namespace table_owners {

// The macro has to expand to a string literal at compile time, because QStringLiteral accepts
// nothing else.
const QString sourceRoot = QStringLiteral(CORVELLAN_SOURCE_DIR);

struct Owners {
    // A default Owners has both sets empty. QMap::value gives that for a table without a row, so
    // such a table has no permitted writer.
    QSet<QString> writers; // files under src/, as "notes/NotesManager.cpp"
    QSet<QString> readers; // files that read the table besides its writers
};

// Takes the text between backticks and ignores the rest of the cell. "`a.cpp`, `b.cpp` on import"
// gives a.cpp and b.cpp, and a cell without backticks gives an empty set. The same pattern reads
// table names from the first column.
QSet<QString> filesOf(const QString& cell) {
    QSet<QString> files;
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    for (auto it = quoted.globalMatch(cell); it.hasNext();)
        files.insert(it.next().captured(1));
    return files;
}

// The "## Database" table: tables in the first column, their writers in the second, other readers in the
// third. The row "*" names the files that may write every table (the schema steps).
QMap<QString, Owners> readOwnerTable(QString* error) {
    // An empty optional means the document could not be read. That is kept apart from a readable
    // document without rows, which is reported further down.
    const auto rows = ArchitectureTable::rowsUnder(QStringLiteral("## Database"));
    if (!rows) {
        *error = QStringLiteral("ARCHITECTURE.md cannot be read");
        return {};
    }
    QMap<QString, Owners> table;
    for (const QStringList& cells : *rows) {
        // The code below indexes cells 0 to 2, so a shorter row has to be dropped first.
        if (cells.size() < 3)
            continue;
        const Owners owners{filesOf(cells[1]), filesOf(cells[2])};
        // The star stands in its cell without backticks, where filesOf would find nothing, so it
        // is matched as plain text and becomes a key of its own.
        const QSet<QString> tables =
            cells[0] == QStringLiteral("*") ? QSet<QString>{QStringLiteral("*")} : filesOf(cells[0]);
        // Tables named in one cell share the same owners. A table named in two rows keeps those of
        // the later row, because insert replaces the value.
        for (const QString& name : tables)
            table.insert(name, owners);
    }
    // On success the error string is left untouched. Callers pass an empty one and take a still
    // empty one as success.
    if (table.isEmpty())
        *error = QStringLiteral("ARCHITECTURE.md has no table of owners under \"## Database\"");
    return table;
}

struct Literal {
    QString text; // adjacent literals joined, as the compiler joins them
    // Where the first of the joined pieces begins, counted from 1.
    int line;
};

// The string literals of a C++ source, comments and character literals skipped.
QList<Literal> stringLiterals(const QString& source) {
    QList<Literal> literals;
    int line = 1;
    bool joinNext = false; // only blanks and comments since the last literal
    const qsizetype size = source.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = source[i];
        // Past the end this is a null character, which matches neither comment opening.
        const QChar next = i + 1 < size ? source[i + 1] : QChar();
        if (c == u'\n') {
            // The join flag is left alone here, so a literal continued on the next line still
            // joins the one before.
            ++line;
        } else if (c == u'/' && next == u'/') {
            while (i < size && source[i] != u'\n')
                ++i;
            // The loop above stopped on the newline. Stepping back lets the outer loop meet it and
            // count the line.
            --i;
        } else if (c == u'/' && next == u'*') {
            for (i += 2; i + 1 < size && !(source[i] == u'*' && source[i + 1] == u'/'); ++i)
                line += source[i] == u'\n';
            ++i;
        } else if (c == u'\'') {
            // A backslash skips the character after it, so an escaped apostrophe does not end the
            // literal. Skipping the whole literal also keeps a quote character inside it from
            // opening a string.
            for (++i; i < size && source[i] != u'\''; ++i)
                i += source[i] == u'\\';
            joinNext = false;
        } else if (c == u'"') {
            const bool raw = i > 0 && source[i - 1] == u'R';
            QString text;
            const int startLine = line;
            if (raw) {
                const qsizetype open = source.indexOf(u'(', i);
                // A raw string ends at its own delimiter: one opened with R"sql( ends at )sql",
                // and a plain )" inside it is text.
                const QString end = u')' + source.mid(i + 1, open - i - 1) + u'"';
                const qsizetype close = source.indexOf(end, open);
                text = source.mid(open + 1, close - open - 1);
                // The index jumps over the raw text, so its newlines have to be counted here.
                line += int(text.count(u'\n'));
                i = close + end.size() - 1;
            } else {
                for (++i; i < size && source[i] != u'"'; ++i) {
                    if (source[i] == u'\\' && i + 1 < size) {
                        ++i;
                        // An escaped n becomes a real newline, which \s in the patterns accepts
                        // between two SQL words. Another escape keeps the character after the
                        // backslash, so \" gives a quote.
                        text += source[i] == u'n' ? QChar(u'\n') : source[i];
                    } else {
                        text += source[i];
                    }
                }
            }
            // The joined text goes into the earlier entry, which keeps its line number. A
            // statement split over three lines is therefore reported where it starts.
            if (joinNext && !literals.isEmpty())
                literals.last().text += text;
            else
                literals.append({text, startLine});
            joinNext = true;
        } else if (!c.isSpace()) {
            // A comma, bracket or name between two literals makes them separate strings.
            joinNext = false;
        }
    }
    return literals;
}

struct Access {
    QString table; // as written; "%1" and the like when the statement is built at run time
    int line;
};

// Drops the schema prefix, so that "main.notes" and "notes" are looked up under the same row.
QString tableName(const QString& captured) {
    QString name = captured;
    for (const QString& prefix : {QStringLiteral("main."), QStringLiteral("temp.")})
        if (name.startsWith(prefix))
            name = name.mid(prefix.size());
    return name;
}

// Capture 1 of a pattern has to be the table name, so other groups in the patterns must be
// non-capturing. The line is that of the literal's start, even for a statement further down in a
// long raw string.
QList<Access> accesses(const QList<Literal>& literals, const QList<QRegularExpression>& patterns) {
    QList<Access> found;
    for (const Literal& literal : literals)
        for (const QRegularExpression& pattern : patterns)
            for (auto it = pattern.globalMatch(literal.text); it.hasNext();)
                found.append({tableName(it.next().captured(1)), literal.line});
    return found;
}

// The one capturing group of the patterns: an optional schema prefix, then a word or a placeholder
// such as %1.
const QString name = QStringLiteral(R"(((?:main\.|temp\.)?(?:\w+|%\d)))");

// Statements that change the schema count as writes, including an index or trigger, for which the
// table after ON is captured and not the new object's own name. UPDATE needs SET after the name,
// so "AFTER UPDATE ON notes" in a trigger is not taken for a write to a table called ON.
QList<Access> writes(const QList<Literal>& literals) {
    static const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral(R"(\b(?:INSERT|REPLACE)\s+(?:OR\s+\w+\s+)?INTO\s+)") + name),
        QRegularExpression(QStringLiteral(R"((?<!\bDO\s)\bUPDATE\s+(?:OR\s+\w+\s+)?)") + name +
                           QStringLiteral(R"(\s+SET\b)")),
        QRegularExpression(QStringLiteral(R"(\bDELETE\s+FROM\s+)") + name),
        QRegularExpression(QStringLiteral(R"(\b(?:CREATE|DROP)\s+(?:TEMP\s+|TEMPORARY\s+)?TABLE\s+)"
                                          R"((?:IF\s+(?:NOT\s+)?EXISTS\s+)?)") +
                           name),
        QRegularExpression(
            QStringLiteral(R"(\bCREATE\s+(?:UNIQUE\s+)?INDEX\s+(?:IF\s+NOT\s+EXISTS\s+)?\S+\s+ON\s+)") +
            name),
        QRegularExpression(
            QStringLiteral(R"(\bCREATE\s+(?:TEMP\s+|TEMPORARY\s+)?TRIGGER\s+(?:IF\s+NOT\s+EXISTS\s+)?)"
                           R"(\S+.*?\bON\s+)") +
            name),
        QRegularExpression(QStringLiteral(R"(\bALTER\s+TABLE\s+)") + name),
    };
    return accesses(literals, patterns);
}

// The lookbehind keeps DELETE FROM out, since that is already a write. "INSERT INTO notes SELECT
// id FROM tags" gives a write of notes and a read of tags.
QList<Access> reads(const QList<Literal>& literals) {
    static const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral(R"((?<!\bDELETE\s)\b(?:FROM|JOIN)\s+)") + name),
    };
    return accesses(literals, patterns);
}

struct SourceFile {
    QString path; // relative to src/
    QList<Literal> literals;
};

QList<SourceFile> sourceFiles() {
    QList<SourceFile> files;
    for (const auto& [path, text] : ArchitectureTable::sources())
        files.append({path, stringLiterals(text)});
    return files;
}

bool isBuiltAtRunTime(const QString& table) {
    return table.startsWith(QLatin1Char('%'));
}

TEST(TableOwners, TheLiteralReaderFindsStatementsAcrossJoinedLiteralsAndNotInComments) {
    const QString source = QStringLiteral("// DELETE FROM notes\n"
                                          "run(db, \"INSERT INTO \" /* DROP TABLE tags */\n"
                                          "        \"notes (id) VALUES (?)\", '\"');\n"
                                          "label(\"DELETE MODE\");\n"
                                          "exec(R\"(UPDATE tasks SET done = 1)\");\n"
                                          "sql(\"... ON CONFLICT(key) DO UPDATE SET value = 1\");\n");
    QStringList found;
    for (const Access& access : writes(stringLiterals(source)))
        found << QStringLiteral("%1@%2").arg(access.table).arg(access.line);
    EXPECT_EQ(found, (QStringList{"notes@2", "tasks@5"}));
}

// Checks both directions: a table created by the schema needs a row, and a file named in a row
// must exist. The second part catches rows left behind by a renamed file.
TEST(TableOwners, EveryTableOfTheSchemaHasARowAndEveryOwnerIsAFile) {
    QString error;
    const auto table = readOwnerTable(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QFile schema(sourceRoot + QStringLiteral("/src/storage/SchemaSteps.cpp"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    // CREATE must be followed directly by TABLE, so temporary tables need no row.
    static const QRegularExpression create(
        QStringLiteral(R"(\bCREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?(\w+))"));
    for (const Literal& literal : stringLiterals(QString::fromUtf8(schema.readAll()))) {
        for (auto it = create.globalMatch(literal.text); it.hasNext();) {
            const QString made = it.next().captured(1);
            EXPECT_TRUE(table.contains(made))
                << "the schema makes " << made.toStdString() << ", which has no owner";
        }
    }
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        for (const QString& file : it->writers + it->readers)
            EXPECT_TRUE(QFileInfo::exists(sourceRoot + QStringLiteral("/src/") + file))
                << it.key().toStdString() << ": src/" << file.toStdString() << " does not exist";
}

TEST(TableOwners, NoTableIsWrittenOrReadOutsideItsRow) {
    QString error;
    const auto table = readOwnerTable(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Without a "*" row this is an empty set, and no file is exempt.
    const QSet<QString> everyTable = table.value(QStringLiteral("*")).writers;
    QSet<QString> owningFiles;
    for (const Owners& owners : table)
        owningFiles += owners.writers;
    QStringList violations;
    for (const SourceFile& file : sourceFiles()) {
        const auto where = [&](const Access& access) {
            return QStringLiteral("src/%1:%2").arg(file.path).arg(access.line);
        };
        // A written table without a row has no writers and is reported, whereas a read of an
        // unknown name is passed over below.
        for (const Access& write : writes(file.literals)) {
            if (everyTable.contains(file.path))
                continue;
            // A name put together at run time is only a store's own, over the tables it owns.
            if (isBuiltAtRunTime(write.table) ? !owningFiles.contains(file.path)
                                              : !table.value(write.table).writers.contains(file.path))
                violations << QStringLiteral("%1 writes %2").arg(where(write), write.table);
        }
        for (const Access& read : reads(file.literals)) {
            if (!table.contains(read.table))
                continue; // not one of our tables: sqlite_master, a subquery's alias
            const Owners owners = table.value(read.table);
            if (!everyTable.contains(file.path) && !owners.writers.contains(file.path) &&
                !owners.readers.contains(file.path))
                violations << QStringLiteral("%1 reads %2").arg(where(read), read.table);
        }
    }
    // Violations are collected first, so one run lists them all.
    EXPECT_TRUE(violations.isEmpty()) << violations.join(QLatin1Char('\n')).toStdString();
}

} // namespace table_owners
