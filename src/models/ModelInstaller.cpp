/*
 * Turns a finished download into an installed model, either a single file or a folder.
 * processDownloadedFile chooses between moving the file, wrapping it in a folder and unpacking it,
 * then checks that something stands at the destination. New content is prepared under a hidden
 * random name beside the destination and renamed at the end, which keeps the rename inside one
 * folder. Qt's renames refuse an existing target, so each path clears the destination through
 * removePath first. Failures come back as DomainError values, and scope guards remove temporary
 * files on every return.
 */
#include "models/ModelInstaller.h"

#include "core/TranscriptionLog.h"
#include "models/ArchiveExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

namespace ModelInstaller {

namespace {

DomainError installError(int code, const QString& message) {
    return DomainError{QString::fromLatin1(errorDomain), code, message};
}

DomainError fileSystemError(const QString& what, const QString& path) {
    // Only the last path component goes into the message, so the full folder path is not shown.
    return DomainError{QStringLiteral("FileSystem"), -1,
                       QStringLiteral("Could not %1 “%2”.").arg(what, QFileInfo(path).fileName())};
}

// Decides by content, because a Parakeet download may be a zip or a bare file. The second
// signature is that of a zip with no entries. A file that cannot be opened, or is shorter than
// four bytes, counts as no zip.
bool isZipFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray magic = file.read(4);
    return magic == QByteArray("PK\x03\x04", 4) || magic == QByteArray("PK\x05\x06", 4);
}

std::expected<void, DomainError> moveInto(const QString& from, const QString& to) {
    if (!removePath(to))
        return std::unexpected(fileSystemError(QStringLiteral("remove"), to));
    if (!QDir().rename(from, to))
        return std::unexpected(fileSystemError(QStringLiteral("move"), from));
    return {};
}

std::expected<void, DomainError> unpack(const QString& archive, const QString& destination) {
    // The extraction folder shares the destination's parent, so its content can be renamed into
    // place instead of copied. The random part keeps two extractions from meeting in one folder.
    const QString extraction =
        QFileInfo(destination)
            .dir()
            .filePath(QStringLiteral(".extract-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Set up before mkpath, so a failed extraction is removed too. After a successful move it
    // clears what is left of the extraction folder.
    const auto cleanup = qScopeGuard([&] { removePath(extraction); });
    if (!QDir().mkpath(extraction))
        return std::unexpected(fileSystemError(QStringLiteral("create"), extraction));

    const auto unzipped = ArchiveExtractor::unzip(archive, extraction);
    if (!unzipped) {
        const ArchiveExtractor::Failure failure = unzipped.error();
        if (failure.kind == ArchiveExtractor::Failure::Kind::containsLinks)
            return std::unexpected(
                installError(-2, QStringLiteral("The archive holds links, which a model never does.")));
        return std::unexpected(
            installError(failure.status, QStringLiteral("Unzip failed with status %1").arg(failure.status)));
    }

    // Hidden entries are not listed without QDir::Hidden. An archive with one model folder and a
    // ".DS_Store" therefore counts as one entry, and the hidden file goes with the extraction
    // folder.
    const QFileInfoList entries =
        QDir(extraction).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    // A single top-level folder becomes the destination itself, so its own name is lost. A single
    // top-level file does not qualify and is placed inside a new destination folder below.
    if (entries.size() == 1 && entries.first().isDir())
        return moveInto(entries.first().absoluteFilePath(), destination);

    if (!removePath(destination) || !QDir().mkpath(destination))
        return std::unexpected(fileSystemError(QStringLiteral("create"), destination));
    for (const QFileInfo& entry : entries) {
        if (!QDir().rename(entry.absoluteFilePath(), QDir(destination).filePath(entry.fileName())))
            return std::unexpected(fileSystemError(QStringLiteral("move"), entry.absoluteFilePath()));
    }
    return {};
}

// A transducer model delivered as its bare ggml file: the folder gets that one file.
std::expected<void, DomainError> placeInFolder(const QString& file, const QString& destination) {
    if (!removePath(destination) || !QDir().mkpath(destination))
        return std::unexpected(fileSystemError(QStringLiteral("create"), destination));
    // The name is fixed, whatever the download was called.
    if (!QDir().rename(file, QDir(destination).filePath(QStringLiteral("model.bin"))))
        return std::unexpected(fileSystemError(QStringLiteral("move"), file));
    return {};
}

} // namespace

// Parakeet counts as an archive even when its address ends in ".bin", because its destination is a
// folder either way. processDownloadedFile then looks at the bytes.
bool isArchive(const WhisperModel& model) {
    return model.downloadURL.endsWith(QStringLiteral(".zip")) ||
           model.architecture == UnifiedModelArchitecture::parakeet;
}

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains('/') && !name.contains('\\');
}

bool removePath(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link test is needed to remove
    // it as well.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link to a folder is deleted as a link. Recursing into it would empty the folder it points
    // to.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool copyIntoPlace(const QString& source, const QString& destination) {
    const QString partial =
        QFileInfo(destination)
            .dir()
            .filePath(QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                      QStringLiteral(".copy"));
    if (!QFile::copy(source, partial))
        return false;
    if (!removePath(destination) || !QFile::rename(partial, destination)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

std::expected<void, DomainError> processDownloadedFile(const QString& stableFile, const QString& destination,
                                                       const WhisperModel& model) {
    // Covers the early returns and the unpacked archive, which stays behind after extraction.
    // After a move the file is already gone and the failed remove is ignored.
    const auto cleanup = qScopeGuard([&] { QFile::remove(stableFile); });
    if (!removePath(destination))
        return std::unexpected(fileSystemError(QStringLiteral("remove"), destination));

    // Starts out as success, but each of the three branches overwrites it.
    std::expected<void, DomainError> placed;
    if (!isArchive(model))
        placed = moveInto(stableFile, destination);
    else if (model.architecture == UnifiedModelArchitecture::parakeet && !isZipFile(stableFile))
        placed = placeInFolder(stableFile, destination);
    else
        placed = unpack(stableFile, destination);
    if (!placed)
        return placed;

    if (!QFileInfo::exists(destination))
        return std::unexpected(installError(-1, QStringLiteral("Destination not found after operation")));
    qCDebug(lcTranscription) << "[ModelInstaller] Installed" << QFileInfo(destination).fileName();
    return {};
}

} // namespace ModelInstaller
