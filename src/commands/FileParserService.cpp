/*
 * Rewrites dictated text so that spoken file and folder names become paths, or appends a tree of
 * the included files when the file map command occurs. processText() drives it: punctuation
 * cleanup, then the file map, which ends the run, or else file names, directory mentions and a
 * last tidying. Names are matched with patterns compiled from the included rows and kept in
 * cache_, which nameCache() refreshes when the rows change. Code that reads cache_ directly relies
 * on nameCache() having run first.
 */
#include "commands/FileParserService.h"

#include "storage/DatabaseManager.h"
#include "tools/FilesManager.h"

#include <QSet>

#include <algorithm>

namespace {

// With this option \b and \s follow Unicode, so an accented letter counts as part of a word and
// does not create a word boundary.
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

struct Rule {
    QRegularExpression expression;
    QString replacement;
};

QList<Rule> rules(std::initializer_list<std::pair<const char*, const char*>> table) {
    QList<Rule> result;
    for (const auto& [source, replacement] : table)
        result.append(
            {QRegularExpression(QString::fromUtf8(source), unicode), QString::fromUtf8(replacement)});
    return result;
}

QString applyRules(const QString& text, const QList<Rule>& table) {
    QString result = text;
    // Each rule works on the output of the one before, so the order of a table is part of its
    // meaning.
    for (const Rule& rule : table) {
        if (rule.expression.isValid())
            result.replace(rule.expression, rule.replacement);
    }
    return result.trimmed();
}

// The run may be empty, so words spoken apart and words written together both match.
const QString separatorClass = QStringLiteral("[\\s.\\-_—–—]*");

struct NamePattern {
    QString source;
    int wordCount = 0;
    QString firstWord; // as written, unescaped
};

// Builds the pattern that finds a spoken file name. "FileParser.cpp" gives the words File and
// Parser and the extension cpp; the pattern accepts "File Parser", "FileParser" and "File Parser
// cpp", and also tolerates the extension between the words. A name without any word, such as "_",
// gives nullopt.
std::optional<NamePattern> namePattern(const QString& fileName) {
    QString base = fileName;
    QString extension;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot in first place does not start an extension: ".env" is the single word env, while
    // "archive.tar.gz" has the extension gz and the words archive and tar.
    if (dot > 0) {
        base = fileName.left(dot);
        extension = fileName.mid(dot + 1);
    }
    QStringList words;
    static const QRegularExpression pieces(QStringLiteral("[_\\-.]"));
    for (const QString& piece : base.split(pieces)) {
        for (const QString& word : FileParserService::splitCamelCase(piece)) {
            if (!word.isEmpty())
                words.append(word);
        }
    }
    if (words.isEmpty())
        return std::nullopt;
    QStringList escapedWords;
    for (const QString& word : words)
        escapedWords.append(QRegularExpression::escape(word));
    const QString escapedExtension = QRegularExpression::escape(extension);
    const QString between = extension.isEmpty() ? separatorClass
                                                : "(?:" + separatorClass + "|(?i:" + escapedExtension + ")" +
                                                      separatorClass + ")*";
    QString source = "\\b" + escapedWords.join(between);
    if (!extension.isEmpty()) {
        // A one-word name must be spoken with its extension: "main.cpp" matches "main cpp" or
        // "main dot cpp", but a plain "main" stays an ordinary word. With more words the extension
        // is optional. In both forms it is capture group 1, which findFuzzyMatches() uses for
        // scoring, so no capturing group may be added before it.
        if (words.size() == 1)
            source += "(" + separatorClass + "(?:dot\\s*)?" + escapedExtension + ")";
        else
            source += "(" + separatorClass + escapedExtension + ")?";
    }
    source += "\\b";
    return NamePattern{source, int(words.size()), words.first()};
}

} // namespace

const QStringList FileParserService::fileMapVariants{"tolva file map", "tolva file-map", "tolva fail map",
                                                     "tolva failmap", "tolva failed map"};

FileParserService::FileParserService(FilesManager& files, ParseConfig config)
    : files_(files), config_(config) {}

QString FileParserService::processText(const QString& text, bool isEditingSelection) {
    if (config_.disableFileParsing || !files_.database().db())
        return text;
    // The cleanup folds runs of whitespace, blank lines included, into one space, so a selection
    // being edited skips it and keeps its layout.
    QString result = isEditingSelection ? text : cleanUpPunctuation(text);
    // The file map takes precedence: this return leaves out name replacement and does not depend
    // on the auto-include setting.
    if (const auto map = handleFileMapCommand(result))
        return composeFileMap(result, map->tree);
    if (isAutoIncludeFilePathEnabled()) {
        result = findFuzzyMatches(result);
        const QHash<QString, QStringList>& foldersByName = nameCache().foldersByName;
        // Both patterns need the keyword; most dictations never say it.
        if (!foldersByName.isEmpty() && result.contains(QLatin1String("directory"), Qt::CaseInsensitive)) {
            static const QRegularExpression keywordFirst(
                QStringLiteral("\\b(?i)(directory)\\s+([a-zA-Z0-9_\\-\\.]+)\\b"), unicode);
            static const QRegularExpression keywordLast(
                QStringLiteral("\\b([a-zA-Z0-9_\\-\\.]+)\\s+(?i)(directory)\\b"), unicode);
            // The last two arguments are the group numbers of the name and of the keyword, which
            // the two patterns hold in opposite order.
            result = replaceDirectoryMentions(result, keywordFirst, foldersByName, 2, 1);
            // This pass sees the output of the previous one. "open directory src" has become "open
            // directory ./src", and now "open" is looked up as a folder name and left alone unless
            // such a folder exists.
            result = replaceDirectoryMentions(result, keywordLast, foldersByName, 1, 2);
        }
    }
    return isEditingSelection ? result : tidyTrailingText(result);
}

QString FileParserService::cleanUpPunctuation(const QString& text) {
    // Marks that collide are merged before the spaces in front of them are removed: "Hello . ,
    // world" becomes "Hello , world" by the second rule and "Hello, world" by a later one.
    static const QList<Rule> table = rules({{"\\.\\s+\\.", "."},
                                            {"\\.\\s+,", ","},
                                            {",\\s+\\.", "."},
                                            {"\\.\\.(?!\\.)", "."},
                                            {"\\s{2,}", " "},
                                            {"\\s+\\.", "."},
                                            {"\\s+,", ","},
                                            {"\\s+;", ";"},
                                            {"\\s+:", ":"},
                                            {"\\s+\\?", "?"},
                                            {"\\s+!", "!"},
                                            {"\\(\\s+", "("},
                                            {"\\s+\\)", ")"},
                                            {"\\[\\s+", "["},
                                            {"\\s+\\]", "]"},
                                            {"\\{\\s+", "{"},
                                            {"\\s+\\}", "}"}});
    return applyRules(text, table);
}

QString FileParserService::tidyTrailingText(const QString& text) {
    // Except for the last rule, these act only at the end of the text, where "wait.." becomes
    // "wait.". They run after the replacements, since an inserted path can change what stands
    // before the final mark.
    static const QList<Rule> table = rules({{"\\. \\.$", "."},
                                            {"\\.\\.+$", "."},
                                            {"\\s{2,}$", ""},
                                            {"\\s+\\.$", "."},
                                            {"\\s+,$", ","},
                                            {"\\s{2,}", " "}});
    return applyRules(text, table);
}

// The file map.

std::optional<FileParserService::FileMap> FileParserService::handleFileMapCommand(const QString& text) const {
    // Only the text is lowered, so fileMapKey and the variants have to be lower case to be found.
    // The tree is generated only after a hit, which spares ordinary dictations the loading of all
    // files.
    const QString lowered = text.toLower();
    const bool present =
        lowered.contains(QLatin1String(fileMapKey)) ||
        std::ranges::any_of(fileMapVariants, [&](const QString& v) { return lowered.contains(v); });
    if (!present)
        return std::nullopt;
    return FileMap{QString::fromLatin1(fileMapKey), generateFileTree()};
}

// Removes the command wherever it stands and puts the tree after what is left. "Explain this tolva
// file map." shrinks to "Explain this", gets its full stop back, and is followed by a blank line
// and the tree. If nothing but the command was said, trimmed() drops the leading line breaks and
// the result starts with the tree.
QString FileParserService::composeFileMap(const QString& text, const QString& tree) {
    QString result = text;
    for (const QString& variant : fileMapVariants)
        result.remove(variant, Qt::CaseInsensitive);
    result.remove(QLatin1String(fileMapKey), Qt::CaseInsensitive);
    static const QRegularExpression trailing(QStringLiteral("[\\s.]+$"), unicode);
    result.remove(trailing);
    if (!result.isEmpty() && !QStringView(u".!?").contains(result.back()))
        result += '.';
    return (result + "\n\n" + tree).trimmed() + "\n\n";
}

QString FileParserService::generateFileTree() const {
    const QList<FileItem> forest = files_.loadAll();
    // The placeholder text stands for an empty forest only; a forest whose roots are all excluded
    // renders as an empty string.
    if (forest.isEmpty())
        return QString::fromLatin1(noFilesText);
    return renderTree(forest);
}

QString FileParserService::renderTree(const QList<FileItem>& forest) {
    QString tree;
    for (qsizetype i = 0; i < forest.size(); ++i)
        tree += renderTreeNode(forest[i], 0, i == forest.size() - 1, {});
    return tree;
}

QString FileParserService::renderTreeNode(const FileItem& item, int depth, bool isLast,
                                          const QStringList& prefixes) {
    // Returning here also drops everything below the item, so an excluded folder hides children
    // that are themselves included.
    if (!item.isIncluded)
        return QString();
    QString lines;
    if (depth == 0)
        lines = item.name + "\n";
    else
        lines = prefixes.join(QString()) + (isLast ? QStringLiteral("└── ") : QStringLiteral("├── ")) +
                item.name + "\n";
    if (item.type != FileItemType::folder || item.children.isEmpty())
        return lines;
    // Excluded children are dropped before the loop below so that isLast falls on the last child
    // actually shown and the branch is closed with the corner sign. The pointers refer into
    // item.children, which stays unchanged meanwhile.
    QList<const FileItem*> children;
    for (const FileItem& child : item.children) {
        if (child.isIncluded)
            children.append(&child);
    }
    // Folders come before files, and equal names keep their stored order.
    std::ranges::stable_sort(children, [](const FileItem* a, const FileItem* b) {
        if (a->type != b->type)
            return a->type == FileItemType::folder;
        return a->name < b->name; // code points: "Z" before "a"
    });
    QStringList inherited = prefixes;
    // Roots are printed without a connector, so their children start with an empty prefix. From
    // there each level adds four columns: a bar while the parent has later siblings, blanks once
    // it was the last.
    if (depth == 0)
        inherited = {QString()};
    else
        inherited.append(isLast ? QStringLiteral("    ") : QStringLiteral("│   "));
    for (qsizetype i = 0; i < children.size(); ++i)
        lines += renderTreeNode(*children[i], depth + 1, i == children.size() - 1, inherited);
    return lines;
}

// Spoken file and folder names.

QList<FileParserService::Entry> FileParserService::loadIncluded(FileItemType type) const {
    QList<Entry> entries;
    const QList<FilesManager::NamedPath> rows = files_.includedRows(type);
    if (rows.isEmpty())
        return entries;
    const std::optional<QString> root = files_.getSetting(QStringLiteral("selectedDirectory"));
    // Paths under the selected directory are shortened: with the root "/work/app",
    // "/work/app/src/main.cpp" becomes "./src/main.cpp" and the root itself becomes ".". Without
    // that setting, or elsewhere on the disk, the stored path is kept.
    for (const FilesManager::NamedPath& row : rows) {
        QString path = row.path;
        if (root && path.startsWith(*root)) {
            QString rest = path.mid(root->size());
            if (rest.startsWith(u'/'))
                rest.remove(0, 1);
            path = rest.isEmpty() ? QStringLiteral(".") : "./" + rest;
        }
        entries.append({row.name, path});
    }
    return entries;
}

QList<FileParserService::Entry> FileParserService::loadIncludedFiles() const {
    return loadIncluded(FileItemType::file);
}

QList<FileParserService::Entry> FileParserService::loadIncludedFolders() const {
    return loadIncluded(FileItemType::folder);
}

bool FileParserService::isAutoIncludeFilePathEnabled() const {
    const std::optional<QString> value = files_.getSetting(QStringLiteral("autoIncludeFilePath"));
    // A missing setting, or a value other than lower-case "true" apart from surrounding spaces,
    // means off.
    return value && value->trimmed() == QStringLiteral("true");
}

// Starts a new word at each upper-case letter, so "fileParser" gives file and Parser, and
// "HTTPServer" gives H, T, T, P and Server. No character is lost, and because separators may be
// empty the joined pattern still matches the name written as one word.
QStringList FileParserService::splitCamelCase(const QString& piece) {
    QStringList words;
    QString current;
    for (const QChar c : piece) {
        if (c.isUpper() && !current.isEmpty()) {
            words.append(current);
            current.clear();
        }
        current += c;
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

std::optional<std::pair<QString, int>> FileParserService::buildFileNamePattern(const QString& fileName) {
    const auto pattern = namePattern(fileName);
    if (!pattern)
        return std::nullopt;
    return std::pair{pattern->source, pattern->wordCount};
}

const FileParserService::NameCache& FileParserService::nameCache() {
    FilesManager::ChangeStamp stamp = files_.changeStamp();
    // A known, unchanged stamp answers without reading any rows, which keeps repeated calls within
    // one processText() run cheap.
    if (cache_.built && stamp.isKnown() && stamp == checkedStamp_)
        return cache_;
    if (stamp.connection) {
        files_.countWrites();
        stamp = files_.changeStamp();
    }
    // The stamp is taken before the rows are read: a write landing in between makes the next check read
    // them again.
    const QList<Entry> files = loadIncludedFiles();
    const QList<Entry> folders = loadIncludedFolders();
    // Rebuilt whenever the included rows changed, so a renamed file is known after the next scan even when
    // the number of files stayed the same.
    size_t signature = qHash(files.size());
    // Names, paths and their order all enter the signature. Because it starts from the number of
    // files, an entry that moves from the end of the files to the start of the folders changes it
    // too.
    for (const Entry& file : files)
        signature = qHashMulti(signature, file.name, file.path);
    for (const Entry& folder : folders)
        signature = qHashMulti(signature, folder.name, folder.path);
    // A changed stamp costs a read of the rows, but the patterns are compiled again only if the
    // rows really differ.
    if (!cache_.built || signature != cache_.signature)
        rebuildNameCache(files, folders, signature);
    // While the stamp stays unknown, the early return above cannot apply and each call reads the
    // rows again.
    checkedStamp_ = stamp.isKnown() ? stamp : FilesManager::ChangeStamp{};
    return cache_;
}

void FileParserService::rebuildNameCache(const QList<Entry>& files, const QList<Entry>& folders,
                                         size_t signature) {
    NameCache cache;
    QHash<QString, qsizetype> position;
    QSet<qsizetype> lengths;
    for (const Entry& file : files) {
        // Files sharing a name share one entry and one pattern; a match later inserts all their
        // paths, in row order.
        if (const auto found = position.constFind(file.name); found != position.constEnd()) {
            cache.names[*found].paths.append(file.path);
            continue;
        }
        // A single character without a dot is too short to tell from ordinary text.
        if (file.name.size() < 2 && !file.name.contains(u'.'))
            continue;
        const auto pattern = namePattern(file.name);
        if (!pattern)
            continue;
        const qsizetype at = cache.names.size();
        position.insert(file.name, at);
        cache.names.append(
            {file.name,
             QRegularExpression(pattern->source, unicode | QRegularExpression::CaseInsensitiveOption),
             pattern->wordCount,
             {file.path}});
        // The key must be folded the same way as the text in candidateNames(), or the lookup there
        // would miss the name.
        const QString firstWord = pattern->firstWord.toCaseFolded();
        cache.byFirstWord[firstWord].append(at);
        lengths.insert(firstWord.size());
    }
    cache.firstWordLengths = QList<qsizetype>(lengths.begin(), lengths.end());
    // candidateNames() stops at the first length that no longer fits, which is right only if the
    // lengths ascend.
    std::ranges::sort(cache.firstWordLengths);
    for (const Entry& folder : folders)
        cache.foldersByName[folder.name.toLower()].append(folder.path);
    cache.signature = signature;
    cache.built = true;
    // The new cache is complete before it replaces the old one. References obtained from
    // nameCache() point at cache_, so iterators and entries taken from them must not be used after
    // a rebuild.
    cache_ = std::move(cache);
}

QList<qsizetype> FileParserService::candidateNames(const QString& text) const {
    // Case folding is what the patterns' case-insensitive matching compares, so a first word that the
    // folded text does not hold cannot start a match.
    const QString folded = text.toCaseFolded();
    QSet<qsizetype> found;
    // Tries each distinct first-word length at each position, so the cost of the search follows
    // the text rather than the number of files. For "open File parser" the folded piece "file" at
    // position 5 selects the names starting with that word. This is only a filter; word boundaries
    // and the remaining words are left to the patterns.
    for (qsizetype start = 0; start < folded.size(); ++start) {
        for (const qsizetype length : cache_.firstWordLengths) {
            if (start + length > folded.size())
                break;
            if (const auto names = cache_.byFirstWord.constFind(folded.mid(start, length));
                names != cache_.byFirstWord.constEnd()) {
                for (const qsizetype at : *names)
                    found.insert(at);
            }
        }
    }
    QList<qsizetype> ordered(found.begin(), found.end());
    std::ranges::sort(ordered); // first-row order, on which equal candidates fall back
    return ordered;
}

QString FileParserService::findFuzzyMatches(const QString& text) {
    if (text.isEmpty())
        return text;
    const NameCache& cache = nameCache();
    if (cache.names.isEmpty())
        return text;

    // Start and length refer to the original text, which is not modified until the winners are
    // chosen.
    struct Candidate {
        QString fileOrigin;
        qsizetype start = 0;
        qsizetype length = 0;
        QStringList paths;
        int specificity = 0;
    };
    QList<Candidate> candidates;
    for (const qsizetype at : candidateNames(text)) {
        const NameEntry& entry = cache.names[at];
        if (!entry.regex.isValid())
            continue;
        const bool hasExtensionGroup = entry.regex.captureCount() >= 1;
        for (auto it = entry.regex.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // The start of group 1 is -1 when the optional extension was not spoken.
            const bool spokeExtension = hasExtensionGroup && match.capturedStart(1) >= 0;
            // The score is the word count plus 10 for a spoken extension. "file parser cpp" scores
            // 12 for FileParser.cpp and so beats FileParserService.cpp, which gets 3 when spoken
            // without its extension.
            candidates.append({entry.name, match.capturedStart(), match.capturedLength(), entry.paths,
                               entry.baseSpecificity + (spokeExtension ? 10 : 0)});
        }
    }
    // Higher score wins, then the longer match, the longer file name and the earlier position. The
    // stable sort leaves full ties in row order.
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
        if (a.specificity != b.specificity)
            return a.specificity > b.specificity;
        if (a.length != b.length)
            return a.length > b.length;
        if (a.fileOrigin.size() != b.fileOrigin.size())
            return a.fileOrigin.size() > b.fileOrigin.size();
        return a.start < b.start;
    });
    // Candidates are taken greedily from the best down, and one that overlaps an accepted match is
    // dropped; matches that merely touch are both kept. The list holds pointers into candidates,
    // which must not grow from here on.
    QList<const Candidate*> accepted;
    for (const Candidate& candidate : candidates) {
        const bool overlaps = std::ranges::any_of(accepted, [&](const Candidate* other) {
            return candidate.start < other->start + other->length &&
                   other->start < candidate.start + candidate.length;
        });
        if (!overlaps)
            accepted.append(&candidate);
    }
    // Replacing from the end of the text backwards keeps the positions of the matches still to
    // come valid, although a path rarely has the length of the spoken name.
    std::ranges::sort(accepted, [](const Candidate* a, const Candidate* b) { return a->start > b->start; });
    QString result = text;
    for (const Candidate* candidate : accepted)
        result.replace(candidate->start, candidate->length, candidate->paths.join(u' '));
    return result;
}

QString FileParserService::replaceDirectoryMentions(const QString& text, const QRegularExpression& expression,
                                                    const QHash<QString, QStringList>& foldersByName,
                                                    int nameGroup, int keywordGroup) {
    if (!expression.isValid())
        return text;
    // All matches are collected on the unchanged text first and then replaced from last to first,
    // so their offsets remain correct and inserted paths are not searched again.
    QList<QRegularExpressionMatch> matches;
    for (auto it = expression.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    QString result = text;
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        if (match->lastCapturedIndex() < std::max(nameGroup, keywordGroup))
            continue;
        // The lookup uses toLower() because rebuildNameCache() stores folder names that way. A
        // name that is no known folder leaves the wording as spoken.
        const auto folders = foldersByName.constFind(match->captured(nameGroup).toLower());
        if (folders == foldersByName.constEnd())
            continue;
        const QString paths = folders->join(u' ');
        // The keyword is kept as spoken and only the name gives way: with src at "./src",
        // "Directory src" becomes "Directory ./src" and "src directory" becomes "./src directory".
        // Several folders of that name are all listed, separated by spaces.
        const QString replacement = keywordGroup < nameGroup
                                        ? text.mid(match->capturedStart(), match->capturedEnd(keywordGroup) -
                                                                               match->capturedStart()) +
                                              " " + paths
                                        : paths + " " + match->captured(keywordGroup);
        result.replace(match->capturedStart(), match->capturedLength(), replacement);
    }
    return result;
}
