#pragma once

#include "commands/ParseConfig.h"
#include "storage/FileItem.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class FilesManager;

// The last stage of a dictation's voice commands: tidies punctuation, answers the file map command and
// replaces spoken names of the project's files and folders by their paths. Not thread-safe: one dictation
// at a time, on the commands worker.
class FileParserService {
public:
    struct Entry {
        QString name;
        QString path; // relative to the project folder: "./…", or "." for the folder itself
    };
    struct FileMap {
        QString voiceKey;
        QString tree;
    };

    static constexpr auto fileMapKey = "tolva filemap";
    static const QStringList fileMapVariants;
    static constexpr auto noFilesText = "No files found. Please select a project directory in the Files tab.";

    FileParserService(FilesManager& files, ParseConfig config = {});

    // isEditingSelection: the text edits a captured selection; the tidy passes are left out.
    QString processText(const QString& text, bool isEditingSelection);

    static QString cleanUpPunctuation(const QString& text);
    static QString tidyTrailingText(const QString& text);
    std::optional<FileMap> handleFileMapCommand(const QString& text) const;
    static QString composeFileMap(const QString& text, const QString& tree);
    QString generateFileTree() const;
    static QString renderTree(const QList<FileItem>& forest);
    static QString renderTreeNode(const FileItem& item, int depth, bool isLast, const QStringList& prefixes);

    QString findFuzzyMatches(const QString& text);
    static QString replaceDirectoryMentions(const QString& text, const QString& pattern,
                                            const QHash<QString, QStringList>& foldersByName, int nameGroup,
                                            int keywordGroup);
    QList<Entry> loadIncludedFiles() const;
    QList<Entry> loadIncludedFolders() const;
    bool isAutoIncludeFilePathEnabled() const;
    static std::optional<std::pair<QString, int>> buildFileNamePattern(const QString& fileName);
    static QStringList splitCamelCase(const QString& piece);

private:
    struct RegexEntry {
        QRegularExpression regex;
        int baseSpecificity = 0;
    };
    QList<Entry> loadIncluded(const char* sql) const;

    FilesManager& files_;
    ParseConfig config_;
    QList<std::pair<QString, RegexEntry>> regexCache_; // by file name, in first-row order
    size_t indexSignature_ = 0;                        // of the included file rows the cache was built from
};
