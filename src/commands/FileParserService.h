#pragma once

#include "commands/ParseConfig.h"
#include "tools/FilesManager.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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
    static QString replaceDirectoryMentions(const QString& text, const QRegularExpression& expression,
                                            const QHash<QString, QStringList>& foldersByName, int nameGroup,
                                            int keywordGroup);
    QList<Entry> loadIncludedFiles() const;
    QList<Entry> loadIncludedFolders() const;
    bool isAutoIncludeFilePathEnabled() const;
    static std::optional<std::pair<QString, int>> buildFileNamePattern(const QString& fileName);
    static QStringList splitCamelCase(const QString& piece);

private:
    struct NameEntry {
        QString name;
        QRegularExpression regex; // compiled on first use: most names are never spoken
        int baseSpecificity = 0;
        QStringList paths;
    };
    // The included rows as the spoken names need them, kept until the index changes.
    struct NameCache {
        QList<NameEntry> names; // one per file name, in first-row order
        // Case-folded first word of each name's pattern to the names' positions: a name can only match
        // where the text holds its first word.
        QHash<QString, QList<qsizetype>> byFirstWord;
        QList<qsizetype> firstWordLengths;
        QHash<QString, QStringList> foldersByName; // lower-cased folder name to paths
        size_t signature = 0;                      // of the rows the cache was built from
        bool built = false;
    };
    QList<Entry> loadIncluded(FileItemType type) const;
    const NameCache& nameCache();
    void rebuildNameCache(const QList<Entry>& files, const QList<Entry>& folders, size_t signature);
    QList<qsizetype> candidateNames(const QString& text) const;

    FilesManager& files_;
    ParseConfig config_;
    NameCache cache_;
    // Taken when the cache was last checked; an equal stamp means the rows need not be read again.
    FilesManager::ChangeStamp checkedStamp_;
};
