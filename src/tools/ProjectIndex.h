#pragma once

#include "storage/DatabaseManager.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class FilesManager;

// The project folder of the file map, indexed into the files table.
namespace ProjectIndex {

// The kept lines of a .gitignore: trimmed, without blanks, comments ("#") and negations ("!").
QStringList parseGitIgnore(const QString& text);
// The patterns of folder/.gitignore; none when it is missing, unreadable or not UTF-8.
QStringList readGitIgnore(const QString& folder);

// The exclusion rules, with the .gitignore patterns compiled once.
class IgnoreRules {
public:
    IgnoreRules(QStringList customPatterns, bool useGitIgnore, const QStringList& gitIgnorePatterns);
    bool rejects(const QString& path, const QString& name, bool isFolder) const;

private:
    struct CustomPattern {
        QString text;
        QString extension; // ".ext" for "*.ext"
        QString inside;    // "/folder/" for "folder/"
        QString atEnd;     // "/folder" for "folder/"
    };
    struct GitPattern {
        QString text; // without a trailing "/"
        bool foldersOnly = false;
        QString inside; // "/text/"
        QString atEnd;  // "/text"
        // A pattern with "*": its literal pieces, found in order, when "*" is its only special character;
        // else the expression.
        QStringList pieces;
        std::optional<QRegularExpression> expression;
    };
    QList<CustomPattern> custom_;
    QList<GitPattern> git_;
};

struct FileRow {
    QString id;
    QString name;
    QString path;
    QString type; // "folder" or "file"
};

// The rows of root and everything below it that the rules keep, depth first, each folder before its
// contents. Links are recorded as files and never entered. Nothing when cancel was set meanwhile. found,
// when given, is called with the number of rows so far after each.
std::optional<QList<FileRow>> walk(const QString& root, const IgnoreRules& rules,
                                   const std::atomic<bool>* cancel = nullptr,
                                   const std::function<void(qsizetype)>& found = {});

// Replaces the rows of files with rows in one transaction, which also stores the first row's path as
// "selectedDirectory" and drops the mark of an unfinished scan: the folder named is always the one the
// rows are of. A row refused by a constraint is left out (a folder with its contents); a failed DELETE, a
// refused first row, any other failure or a cancel keeps the previous rows and folder.
SqlResult write(FilesManager& files, const QList<FileRow>& rows, const std::atomic<bool>* cancel = nullptr);

// The file_settings key that names a folder whose scan started and has not succeeded.
inline constexpr const char* scanningDirectoryKey = "scanningDirectory";

// The last path component, the folder's own name for a trailing "/", and "/" for the root.
QString folderName(const QString& path);

} // namespace ProjectIndex

// Scans chosen folders on a worker thread. A new scan cancels the one running, so the last choice wins.
// Before a scan starts, its folder is stored as unfinished; only its successful write clears that, so a
// scan that failed, or ended with the program, is still known at the next start. Signals are emitted on
// the indexer's thread, with the folder as cleaned.
class ProjectIndexer : public QObject {
    Q_OBJECT
public:
    explicit ProjectIndexer(FilesManager& files, QObject* parent = nullptr);
    ~ProjectIndexer() override;

    void start(const QString& root, bool useGitIgnore, const QStringList& customPatterns);
    void cancel();
    bool isRunning() const { return running_ > 0; }
    // The folder of the last scan started while it runs; empty otherwise.
    QString scanningRoot() const { return latestRunning_ ? lastRoot_ : QString(); }
    // A folder whose scan failed or was cut short, while no scan runs.
    std::optional<QString> unfinishedRoot() const;
    void waitForIdle();

Q_SIGNALS:
    // Of the last scan started only: the rows found so far, now and then while the folder is read, and
    // its end.
    void progress(const QString& root, qsizetype found);
    void finished(const QString& root, bool written);

private:
    FilesManager& files_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QList<QFuture<void>> scans_;
    QString lastRoot_;
    int generation_ = 0; // of the last scan started
    bool latestRunning_ = false;
    int running_ = 0;
};
