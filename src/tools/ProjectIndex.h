#pragma once

#include "storage/DatabaseManager.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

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
// contents. Links are recorded as files and never entered. Nothing when cancel was set meanwhile.
std::optional<QList<FileRow>> walk(const QString& root, const IgnoreRules& rules,
                                   const std::atomic<bool>* cancel = nullptr);

// Replaces the rows of files with rows in one transaction. A row refused by a constraint is left out (a
// folder with its contents); a failed DELETE, a refused first row, any other failure or a cancel keeps the
// previous rows.
SqlResult write(DatabaseManager& database, const QList<FileRow>& rows,
                const std::atomic<bool>* cancel = nullptr);

// The last path component, the folder's own name for a trailing "/", and "/" for the root.
QString folderName(const QString& path);

} // namespace ProjectIndex

// Scans chosen folders on a worker thread. A new scan cancels the one running, so the last choice wins;
// finished is emitted on the indexer's thread.
class ProjectIndexer : public QObject {
    Q_OBJECT
public:
    // The program's one indexer; it outlives the screens that start scans.
    static ProjectIndexer& shared();
    explicit ProjectIndexer(DatabaseManager& database, QObject* parent = nullptr);
    ~ProjectIndexer() override;

    void start(const QString& root, bool useGitIgnore, const QStringList& customPatterns);
    void cancel();
    bool isRunning() const { return running_ > 0; }
    void waitForIdle();

Q_SIGNALS:
    void finished(const QString& root, bool written);

private:
    DatabaseManager& database_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QList<QFuture<void>> scans_;
    int running_ = 0;
};
