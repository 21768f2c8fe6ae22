/*
 * Runs the system unzip as a child process, blocks the calling thread until it ends or the time
 * limit passes, then walks the extracted tree for symbolic links. On failure nothing is cleaned
 * up: whatever was already unpacked stays in folderPath for the caller to deal with.
 */
#include "models/ArchiveExtractor.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace ArchiveExtractor {

namespace {

QString unzipProgram() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/unzip") : found;
}

bool holdsLinks(const QString& folderPath) {
    // Hidden and System make the walk list dot files and dangling links too, which the default
    // filter would pass over.
    QDirIterator it(folderPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (QFileInfo(it.next()).isSymLink())
            return true;
    }
    return false;
}

} // namespace

std::expected<void, Failure> unzip(const QString& archivePath, const QString& folderPath, int timeoutMs) {
    QProcess process;
    // A prompt from the tool reads end of file at once instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unzipProgram(), {QStringLiteral("-o"), QStringLiteral("-q"), archivePath,
                                   QStringLiteral("-d"), folderPath});
    if (!process.waitForStarted())
        return std::unexpected(Failure{Failure::Kind::couldNotStart, -1});
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // kill() only sends the signal; this wait lets the process go before its QProcess is
        // destroyed.
        process.waitForFinished();
        return std::unexpected(Failure{Failure::Kind::timedOut, -1});
    }
    // A crash has no exit code of its own, so it is reported as exitStatus with -1.
    if (process.exitStatus() != QProcess::NormalExit)
        return std::unexpected(Failure{Failure::Kind::exitStatus, -1});
    if (process.exitCode() != 0)
        return std::unexpected(Failure{Failure::Kind::exitStatus, process.exitCode()});
    if (holdsLinks(folderPath))
        return std::unexpected(Failure{Failure::Kind::containsLinks, 0});
    return {};
}

} // namespace ArchiveExtractor
