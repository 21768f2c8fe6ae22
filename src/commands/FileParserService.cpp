#include "commands/FileParserService.h"

#include "storage/DatabaseManager.h"
#include "storage/FilesManager.h"
#include "storage/SqliteStatement.h"

#include <algorithm>

namespace {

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
    for (const Rule& rule : table) {
        if (rule.expression.isValid())
            result.replace(rule.expression, rule.replacement);
    }
    return result.trimmed();
}

const QString separatorClass = QStringLiteral("[\\s.\\-_—–—]*");

} // namespace

const QStringList FileParserService::fileMapVariants{"tolva file map", "tolva file-map", "tolva fail map",
                                                     "tolva failmap", "tolva failed map"};

FileParserService::FileParserService(FilesManager& files, ParseConfig config)
    : files_(files), config_(config) {}

QString FileParserService::processText(const QString& text, bool isEditingSelection) {
    if (config_.disableFileParsing || !files_.database().db())
        return text;
    QString result = isEditingSelection ? text : cleanUpPunctuation(text);
    if (const auto map = handleFileMapCommand(result))
        return composeFileMap(result, map->tree);
    if (isAutoIncludeFilePathEnabled()) {
        result = findFuzzyMatches(result);
        const QList<Entry> folders = loadIncludedFolders();
        if (!folders.isEmpty()) {
            QHash<QString, QStringList> foldersByName;
            for (const Entry& folder : folders)
                foldersByName[folder.name.toLower()].append(folder.path);
            result = replaceDirectoryMentions(result, "\\b(?i)(directory)\\s+([a-zA-Z0-9_\\-\\.]+)\\b",
                                              foldersByName, 2, 1);
            result = replaceDirectoryMentions(result, "\\b([a-zA-Z0-9_\\-\\.]+)\\s+(?i)(directory)\\b",
                                              foldersByName, 1, 2);
        }
    }
    return isEditingSelection ? result : tidyTrailingText(result);
}

QString FileParserService::cleanUpPunctuation(const QString& text) {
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
    const QString lowered = text.toLower();
    const bool present =
        lowered.contains(QLatin1String(fileMapKey)) ||
        std::ranges::any_of(fileMapVariants, [&](const QString& v) { return lowered.contains(v); });
    if (!present)
        return std::nullopt;
    return FileMap{QString::fromLatin1(fileMapKey), generateFileTree()};
}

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
    QList<const FileItem*> children;
    for (const FileItem& child : item.children) {
        if (child.isIncluded)
            children.append(&child);
    }
    std::ranges::stable_sort(children, [](const FileItem* a, const FileItem* b) {
        if (a->type != b->type)
            return a->type == FileItemType::folder;
        return a->name < b->name; // code points: "Z" before "a"
    });
    QStringList inherited = prefixes;
    if (depth == 0)
        inherited = {QString()};
    else
        inherited.append(isLast ? QStringLiteral("    ") : QStringLiteral("│   "));
    for (qsizetype i = 0; i < children.size(); ++i)
        lines += renderTreeNode(*children[i], depth + 1, i == children.size() - 1, inherited);
    return lines;
}

// Spoken file and folder names.

QList<FileParserService::Entry> FileParserService::loadIncluded(const char* sql) const {
    QList<Entry> entries;
    sqlite3* db = files_.database().db();
    if (!db)
        return entries;
    SqliteStatement select(db, sql);
    if (!select.isPrepared())
        return entries;
    const std::optional<QString> root = files_.getSetting(QStringLiteral("selectedDirectory"));
    while (select.step() == SQLITE_ROW) {
        const QString name = select.textOr(0, QString());
        QString path = select.textOr(1, QString());
        if (root && path.startsWith(*root)) {
            QString rest = path.mid(root->size());
            if (rest.startsWith(u'/'))
                rest.remove(0, 1);
            path = rest.isEmpty() ? QStringLiteral(".") : "./" + rest;
        }
        entries.append({name, path});
    }
    return entries;
}

QList<FileParserService::Entry> FileParserService::loadIncludedFiles() const {
    return loadIncluded("SELECT name, path FROM files WHERE isIncluded = 1 AND type = 'file';");
}

QList<FileParserService::Entry> FileParserService::loadIncludedFolders() const {
    return loadIncluded("SELECT name, path FROM files WHERE isIncluded = 1 AND type = 'folder';");
}

bool FileParserService::isAutoIncludeFilePathEnabled() const {
    sqlite3* db = files_.database().db();
    if (!db)
        return false;
    SqliteStatement select(db, "SELECT value FROM file_settings WHERE key = 'autoIncludeFilePath';");
    if (!select.isPrepared() || select.step() != SQLITE_ROW)
        return false;
    const std::optional<QString> value = select.text(0);
    return value && value->trimmed() == QStringLiteral("true");
}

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
    QString base = fileName;
    QString extension;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot > 0) {
        base = fileName.left(dot);
        extension = fileName.mid(dot + 1);
    }
    QStringList words;
    static const QRegularExpression pieces(QStringLiteral("[_\\-.]"));
    for (const QString& piece : base.split(pieces)) {
        for (const QString& word : splitCamelCase(piece)) {
            if (!word.isEmpty())
                words.append(QRegularExpression::escape(word));
        }
    }
    if (words.isEmpty())
        return std::nullopt;
    const QString escapedExtension = QRegularExpression::escape(extension);
    const QString between = extension.isEmpty() ? separatorClass
                                                : "(?:" + separatorClass + "|(?i:" + escapedExtension + ")" +
                                                      separatorClass + ")*";
    QString source = "\\b" + words.join(between);
    if (!extension.isEmpty()) {
        if (words.size() == 1)
            source += "(" + separatorClass + "(?:dot\\s*)?" + escapedExtension + ")";
        else
            source += "(" + separatorClass + escapedExtension + ")?";
    }
    source += "\\b";
    return std::pair{source, int(words.size())};
}

QString FileParserService::findFuzzyMatches(const QString& text) {
    if (text.isEmpty())
        return text;
    const QList<Entry> files = loadIncludedFiles();
    if (files.isEmpty())
        return text;
    QHash<QString, QStringList> filesByName;
    for (const Entry& file : files)
        filesByName[file.name].append(file.path);

    // Rebuilt whenever the included rows changed, so a renamed file is known after the next scan even when
    // the number of files stayed the same.
    size_t signature = 0;
    for (const Entry& file : files)
        signature = qHashMulti(signature, file.name, file.path);
    if (regexCache_.isEmpty() || signature != indexSignature_) {
        regexCache_.clear();
        QHash<QString, qsizetype> position;
        for (const Entry& file : files) {
            if (file.name.size() < 2 && !file.name.contains(u'.'))
                continue;
            const auto built = buildFileNamePattern(file.name);
            if (!built)
                continue;
            QRegularExpression regex(built->first, unicode | QRegularExpression::CaseInsensitiveOption);
            if (!regex.isValid())
                continue;
            RegexEntry entry{std::move(regex), built->second};
            if (const auto found = position.constFind(file.name); found != position.constEnd()) {
                regexCache_[*found].second = std::move(entry);
            } else {
                position.insert(file.name, regexCache_.size());
                regexCache_.append({file.name, std::move(entry)});
            }
        }
        indexSignature_ = signature;
    }

    struct Candidate {
        QString fileOrigin;
        qsizetype start = 0;
        qsizetype length = 0;
        QStringList paths;
        int specificity = 0;
    };
    QList<Candidate> candidates;
    for (const auto& [name, entry] : std::as_const(regexCache_)) {
        const auto paths = filesByName.constFind(name);
        if (paths == filesByName.constEnd())
            continue;
        for (auto it = entry.regex.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const bool spokeExtension = entry.regex.captureCount() >= 1 && match.capturedStart(1) >= 0;
            candidates.append({name, match.capturedStart(), match.capturedLength(), *paths,
                               entry.baseSpecificity + (spokeExtension ? 10 : 0)});
        }
    }
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
        if (a.specificity != b.specificity)
            return a.specificity > b.specificity;
        if (a.length != b.length)
            return a.length > b.length;
        if (a.fileOrigin.size() != b.fileOrigin.size())
            return a.fileOrigin.size() > b.fileOrigin.size();
        return a.start < b.start;
    });
    QList<const Candidate*> accepted;
    for (const Candidate& candidate : candidates) {
        const bool overlaps = std::ranges::any_of(accepted, [&](const Candidate* other) {
            return candidate.start < other->start + other->length &&
                   other->start < candidate.start + candidate.length;
        });
        if (!overlaps)
            accepted.append(&candidate);
    }
    std::ranges::sort(accepted, [](const Candidate* a, const Candidate* b) { return a->start > b->start; });
    QString result = text;
    for (const Candidate* candidate : accepted)
        result.replace(candidate->start, candidate->length, candidate->paths.join(u' '));
    return result;
}

QString FileParserService::replaceDirectoryMentions(const QString& text, const QString& pattern,
                                                    const QHash<QString, QStringList>& foldersByName,
                                                    int nameGroup, int keywordGroup) {
    const QRegularExpression expression(pattern, unicode);
    if (!expression.isValid())
        return text;
    QList<QRegularExpressionMatch> matches;
    for (auto it = expression.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    QString result = text;
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        if (match->lastCapturedIndex() < std::max(nameGroup, keywordGroup))
            continue;
        const auto folders = foldersByName.constFind(match->captured(nameGroup).toLower());
        if (folders == foldersByName.constEnd())
            continue;
        const QString paths = folders->join(u' ');
        const QString replacement = keywordGroup < nameGroup
                                        ? text.mid(match->capturedStart(), match->capturedEnd(keywordGroup) -
                                                                               match->capturedStart()) +
                                              " " + paths
                                        : paths + " " + match->captured(keywordGroup);
        result.replace(match->capturedStart(), match->capturedLength(), replacement);
    }
    return result;
}
