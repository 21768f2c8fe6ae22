/*
 * Decides whether a chosen file may be imported and derives the names, folders and note
 * description that go with it. Refusals come back as the text to show, and an empty optional means
 * the file passed. Apart from removeStaleWorkingFiles(), which deletes files, the functions only
 * read the file system or compute text. The "import-" prefix that baseName() writes is the one
 * removeStaleWorkingFiles() looks for, so the two must change together.
 */
#include "filetranscription/FileImport.h"

#include "core/Graphemes.h"
#include "storage/DataFolder.h"
#include "storage/RecordingsCleanup.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace FileImport {

const QStringList& supportedExtensions() {
    static const QStringList extensions{
        QStringLiteral("wav"),  QStringLiteral("mp3"),  QStringLiteral("m4a"),  QStringLiteral("aiff"),
        QStringLiteral("aif"),  QStringLiteral("aac"),  QStringLiteral("flac"), QStringLiteral("ogg"),
        QStringLiteral("opus"), QStringLiteral("wma"),  QStringLiteral("mp4"),  QStringLiteral("mov"),
        QStringLiteral("m4v"),  QStringLiteral("mpeg"), QStringLiteral("mpg"),  QStringLiteral("mkv"),
        QStringLiteral("webm"), QStringLiteral("avi")};
    return extensions;
}

// The checks run from the general to the particular, so the message names the first real obstacle:
// a missing file is not called unsupported. QFileInfo follows symbolic links, so a link is judged
// by its target, and a dangling one counts as missing.
std::optional<QString> validateFile(const QUrl& url) {
    if (!url.isLocalFile())
        return QStringLiteral("That doesn't look like a file on this computer.");
    const QString path = url.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("Can't find %1 — it may have moved or been deleted.").arg(name);
    if (info.isDir())
        return QStringLiteral("%1 is a folder or bundle, not an audio file.").arg(name);
    if (!info.isFile())
        return QStringLiteral("%1 isn't a regular file.").arg(name);
    // The sizes in the message are whole mebibytes, rounded down: a file of 3221225472 bytes is
    // shown as 3072 MB against the limit of 2048 MB.
    if (info.size() > maxFileBytes)
        return QStringLiteral("%1 is %2 MB which exceeds the %3 MB import limit.")
            .arg(name)
            .arg(info.size() / 1048576)
            .arg(maxFileBytes / 1048576);
    // suffix() is the part after the last dot, so "Talk.final.MP3" is looked up as "mp3". A name
    // without a dot has an empty suffix and is refused.
    if (!supportedExtensions().contains(info.suffix().toLower()))
        return QStringLiteral(
                   "%1 isn't a supported audio or video file. Try MP3, WAV, M4A, MP4, MOV, or similar.")
            .arg(name);
    return std::nullopt;
}

std::optional<QString> durationMessage(const QString& fileName, double seconds) {
    // Written as a negation so that a NaN duration counts as within the limit. Exactly 36000 s
    // passes too; 36090 s is refused and shown as 601 minutes.
    if (!(seconds > maxDurationSeconds))
        return std::nullopt;
    return QStringLiteral("%1 is %2 minutes long which exceeds the %3 minute import limit.")
        .arg(fileName)
        .arg(static_cast<long long>(std::floor(seconds / 60)))
        .arg(static_cast<long long>(maxDurationSeconds / 60));
}

QString baseName(const QString& fileName, const QString& uuidText) {
    // The stem is the name without its last extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a hidden name and not an extension: ".mp3" stays whole, while
    // "talk.final.mp3" gives "talk.final".
    QString stem = dot > 0 ? fileName.left(dot) : fileName;
    // Whole code points only, so the cut never splits a UTF-8 sequence or a surrogate pair.
    qsizetype bytes = 0;
    qsizetype end = 0;
    // bytes counts UTF-8 while end counts UTF-16 units, as the limit is in bytes but the string is
    // cut in units. After 119 ASCII letters an "é" needs 2 bytes, which would make 121, so the
    // stem ends at 119.
    while (end < stem.size()) {
        const bool pair = stem[end].isHighSurrogate() && end + 1 < stem.size();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = stem.mid(end, units).toUtf8().size();
        if (bytes + size > maxStemBytes)
            break;
        bytes += size;
        end += units;
    }
    stem.truncate(end);
    // Both values go into one arg() call, which fills the places in a single pass, so a "%1"
    // within the file name is left as it is.
    return QStringLiteral("import-%1-%2").arg(uuidText, stem);
}

QString recordingsFolder() {
    return QDir(DataFolder::path()).filePath(QStringLiteral("recordings"));
}

QString temporaryFolder() {
    return QDir(recordingsFolder()).filePath(QString::fromLatin1(RecordingsCleanup::tempFolderName));
}

// inUse must hold absolute paths spelled as absoluteFilePath() gives them; a busy file listed in
// another form would be deleted. Subfolders, symbolic links and files of other names are left
// alone.
void removeStaleWorkingFiles(const QString& folder, const QSet<QString>& inUse) {
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList({QStringLiteral("import-*.wav")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!inUse.contains(entry.absoluteFilePath()))
            QFile::remove(entry.absoluteFilePath());
    }
}

// Stops at the first line break of any Unicode kind, the line and paragraph separators included,
// and then cuts what is left. A transcript that begins with a break gives an empty description.
QString noteDescription(const QString& transcript) {
    qsizetype end = 0;
    while (end < transcript.size()) {
        const QChar c = transcript[end];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C) ||
            c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029))
            break;
        ++end;
    }
    return Graphemes::left(transcript.left(end), 60);
}

} // namespace FileImport
