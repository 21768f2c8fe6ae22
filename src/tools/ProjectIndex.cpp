/*
 * Scans a project folder into a list of rows and stores it as the new file index, on a worker
 * thread. ProjectIndexer::start marks the root as unfinished; the worker then reads .gitignore,
 * builds the ignore rules, walks the tree and hands the rows to FilesManager, which drops the
 * mark. Progress and the end are posted back to the indexer's thread, where the generation and
 * running state are kept without a lock. A new start cancels the scan before it, and the
 * generation number silences its late messages.
 */
#include "tools/ProjectIndex.h"

#include "tools/FilesManager.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace ProjectIndex {

QStringList parseGitIgnore(const QString& text) {
    // "\r\n" splits into two breaks with an empty line between them, which the loop drops.
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x0B\\x0C\\x{85}\\x{2028}\\x{2029}]"));
    QStringList patterns;
    for (const QString& line : text.split(lineBreak)) {
        const QString pattern = line.trimmed();
        // Tested after trimming, so an indented "#" is a comment too. Lines with "!" are left out,
        // so no pattern takes back another.
        if (pattern.isEmpty() || pattern.startsWith('#') || pattern.startsWith('!'))
            continue;
        patterns << pattern;
    }
    return patterns;
}

QStringList readGitIgnore(const QString& folder) {
    QFile file(QDir(folder).filePath(".gitignore"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object and the conversion to QString does the work. With auto here,
    // hasError() would be asked before anything was decoded. One invalid byte sequence discards
    // the whole file.
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return {};
    return parseGitIgnore(text);
}

namespace {

// The characters besides "*" and "." that make a pattern's expression more than a plain glob.
bool hasExpressionSyntax(const QString& text) {
    static const QString special = QStringLiteral("\\^$|?+()[]{}");
    return std::ranges::any_of(text, [](QChar c) { return special.contains(c); });
}

// "." in an expression stops at a line break, so such a path goes through the expression.
bool hasLineBreak(const QString& text) {
    return std::ranges::any_of(text, [](QChar c) {
        const char16_t code = c.unicode();
        return (code >= u'\n' && code <= u'\r') || code == u'\u0085' || code == u'\u2028' ||
               code == u'\u2029';
    });
}

// The pieces in order, each after the one before, as ".*" between them would allow.
bool containsInOrder(const QString& text, const QStringList& pieces) {
    // Taking the earliest place for each piece leaves the most text for the rest, so no match is
    // missed. Pieces may not overlap: "aa" and "aa" are not found in "aaa".
    qsizetype from = 0;
    for (const QString& piece : pieces) {
        const qsizetype at = text.indexOf(piece, from);
        if (at < 0)
            return false;
        from = at + piece.size();
    }
    return true;
}

} // namespace

IgnoreRules::IgnoreRules(QStringList customPatterns, bool useGitIgnore,
                         const QStringList& gitIgnorePatterns) {
    for (QString& pattern : customPatterns) {
        CustomPattern compiled;
        // "*.log" gives the extension ".log", compared with the end of the name.
        if (pattern.startsWith("*."))
            compiled.extension = "." + pattern.mid(2);
        // "build/" gives "/build" for the folder itself and "/build/" for what lies inside it.
        if (pattern.endsWith('/')) {
            compiled.atEnd = "/" + pattern.chopped(1);
            compiled.inside = compiled.atEnd + "/";
        }
        compiled.text = std::move(pattern);
        custom_ << compiled;
    }
    if (!useGitIgnore)
        return;
    for (const QString& pattern : gitIgnorePatterns) {
        GitPattern compiled;
        compiled.foldersOnly = pattern.endsWith('/');
        compiled.text = compiled.foldersOnly ? pattern.chopped(1) : pattern;
        compiled.atEnd = "/" + compiled.text;
        compiled.inside = compiled.atEnd + "/";
        if (compiled.text.contains('*')) {
            QString expression = compiled.text;
            // Dots are escaped before stars are expanded; the other way round the dot of each new
            // ".*" would be escaped as well. "a*.o" becomes "a.*\.o".
            expression.replace(".", "\\.").replace("*", ".*");
            QRegularExpression regex(expression);
            // "a(*" gives an invalid expression, and such a pattern is dropped while the others
            // still apply.
            if (!regex.isValid())
                continue;
            regex.optimize();
            compiled.expression = regex;
            // A plain glob can be answered by text search, which spares the slower expression:
            // "a*b.c" gives "a" and "b.c". A lone "*" gives no pieces and stays with the
            // expression.
            if (!hasExpressionSyntax(compiled.text))
                compiled.pieces = compiled.text.split('*', Qt::SkipEmptyParts);
        }
        git_ << compiled;
    }
}

bool IgnoreRules::rejects(const QString& path, const QString& name, bool isFolder) const {
    if (name == ".git" || path.contains("/.git/"))
        return true;
    for (const CustomPattern& pattern : custom_) {
        if (path.contains(pattern.text) || name == pattern.text)
            return true;
        if (!pattern.extension.isEmpty() && name.endsWith(pattern.extension))
            return true;
        // "/p/build" does not contain the text "build/", so the folder itself is caught only by
        // this test.
        if (!pattern.atEnd.isEmpty() && (path.contains(pattern.inside) || path.endsWith(pattern.atEnd)))
            return true;
    }
    const bool plainPath = git_.isEmpty() || !hasLineBreak(path);
    for (const GitPattern& pattern : git_) {
        // Files below a matching folder need no test of their own, since walkFolder does not enter
        // a rejected folder.
        if (pattern.foldersOnly && !isFolder)
            continue;
        if (pattern.expression) {
            // The name ends the path, so a piece found in the name is found in the path.
            if (plainPath && !pattern.pieces.isEmpty()) {
                if (containsInOrder(path, pattern.pieces))
                    return true;
            } else if (pattern.expression->match(path).hasMatch() ||
                       pattern.expression->match(name).hasMatch()) {
                return true;
            }
        } else if (path.contains(pattern.inside) || path.endsWith(pattern.atEnd) || name == pattern.text) {
            return true;
        }
    }
    return false;
}

namespace {

FileRow row(const QString& path, bool isFolder) {
    return {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), folderName(path), path,
            isFolder ? QStringLiteral("folder") : QStringLiteral("file")};
}

// False means cancelled and ends the recursion at every level. An unreadable folder counts as
// done: its own row stays, without contents.
bool walkFolder(const QString& folder, const IgnoreRules& rules, const std::atomic<bool>* cancel,
                const std::function<void(qsizetype)>& found, QList<FileRow>& rows) {
    if (!QFileInfo(folder).isReadable())
        return true;
    // The iterator's entries know their type from the folder listing, so most need no stat call.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        const QFileInfo info = entries.nextFileInfo();
        const QString name = info.fileName();
        const QString path = folder == "/" ? "/" + name : folder + "/" + name;
        // exists() follows links and is false for a broken one, so the second test keeps it. What
        // remains is an entry that vanished after the listing.
        if (!info.exists() && !info.isSymLink())
            continue;
        // A link to a folder is listed as a file and not entered, so a link back to a parent
        // cannot cause an endless walk.
        const bool isFolder = info.isDir() && !info.isSymLink();
        if (rules.rejects(path, name, isFolder))
            continue;
        // Added before the contents are walked, which gives the folder-first order that
        // FilesManager::replaceFiles needs.
        rows << row(path, isFolder);
        if (found)
            found(rows.size());
        if (isFolder && !walkFolder(path, rules, cancel, found, rows))
            return false;
    }
    return true;
}

} // namespace

std::optional<QList<FileRow>> walk(const QString& root, const IgnoreRules& rules,
                                   const std::atomic<bool>* cancel,
                                   const std::function<void(qsizetype)>& found) {
    const QString path = QDir::cleanPath(root);
    // The root is the first row and is not tested against the rules. Its cleaned path has no
    // trailing "/", so the paths joined below it get no double one.
    QList<FileRow> rows{row(path, true)};
    if (!walkFolder(path, rules, cancel, found, rows))
        return std::nullopt;
    return rows;
}

SqlResult write(FilesManager& files, const QList<FileRow>& rows, const std::atomic<bool>* cancel) {
    return files.replaceFiles(rows, cancel);
}

QString folderName(const QString& path) {
    QString cleaned = path;
    // "/a/b//" is cut to "/a/b" and gives "b"; the size test keeps "/" from becoming empty.
    while (cleaned.size() > 1 && cleaned.endsWith('/'))
        cleaned.chop(1);
    if (cleaned == "/")
        return cleaned;
    return cleaned.section('/', -1);
}

} // namespace ProjectIndex

ProjectIndexer::ProjectIndexer(FilesManager& files, QObject* parent) : QObject(parent), files_(files) {}

// The worker uses this object and files_, so it must have ended before they go. Cancelling first
// keeps the wait short.
ProjectIndexer::~ProjectIndexer() {
    cancel();
    waitForIdle();
}

// The mark is also stored while a scan runs, so it tells of an unfinished one only when the latest
// has ended.
std::optional<QString> ProjectIndexer::unfinishedRoot() const {
    if (latestRunning_)
        return std::nullopt;
    return files_.getSetting(QString::fromLatin1(ProjectIndex::scanningDirectoryKey));
}

void ProjectIndexer::start(const QString& chosen, bool useGitIgnore, const QStringList& customPatterns) {
    cancel();
    const QString root = QDir::cleanPath(chosen);
    files_.saveSetting(QString::fromLatin1(ProjectIndex::scanningDirectoryKey), root);
    // Each scan gets its own flag, so the one before stays cancelled. The worker's copy of the
    // pointer keeps its flag alive after this replacement.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    lastRoot_ = root;
    latestRunning_ = true;
    const int generation = ++generation_;
    ++running_;
    const QPointer<ProjectIndexer> self(this);
    scans_ << QtConcurrent::run([this, self, root, generation, useGitIgnore, customPatterns, flag = cancel_] {
        const QStringList gitIgnore = useGitIgnore ? ProjectIndex::readGitIgnore(root) : QStringList{};
        const ProjectIndex::IgnoreRules rules(customPatterns, useGitIgnore, gitIgnore);
        QElapsedTimer sinceShown;
        sinceShown.start();
        const auto found = [&](qsizetype count) {
            // Reports at most once in 100 ms, so a large tree does not flood the event loop.
            if (sinceShown.elapsed() < 100)
                return;
            sinceShown.restart();
            QMetaObject::invokeMethod(
                this,
                [self, root, generation, count] {
                    if (self && self->generation_ == generation && self->latestRunning_)
                        Q_EMIT self->progress(root, count);
                },
                Qt::QueuedConnection);
        };
        const auto rows = ProjectIndex::walk(root, rules, flag.get(), found);
        // A cancelled walk has no rows, so nothing is written and the old index stays.
        const bool written = rows && ProjectIndex::write(files_, *rows, flag.get()).has_value();
        QMetaObject::invokeMethod(
            this,
            [self, root, generation, written] {
                if (!self)
                    return;
                // Counted down for replaced scans as well, before the generation test, because
                // start() counted each of them up.
                --self->running_;
                if (generation != self->generation_)
                    return; // a later scan replaced this one
                // Cleared before the signal, so a receiver that asks for unfinishedRoot() gets the
                // stored state.
                self->latestRunning_ = false;
                Q_EMIT self->finished(root, written);
            },
            Qt::QueuedConnection);
    });
}

// Only asks; the worker stops at its next check of the flag, between two entries or rows.
void ProjectIndexer::cancel() {
    if (cancel_)
        cancel_->store(true);
}

// Blocks the caller until the workers are done. Their closing calls are still queued then, so
// running_ and latestRunning_ change only once the event loop delivers them.
void ProjectIndexer::waitForIdle() {
    for (QFuture<void>& scan : scans_)
        scan.waitForFinished();
    scans_.clear();
}
