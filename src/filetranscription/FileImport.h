#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The checks and names of one imported file.
namespace FileImport {

inline constexpr qint64 maxFileBytes = 2147483648; // 2 GiB, accepted; one byte more is refused
inline constexpr double maxDurationSeconds = 600 * 60;
inline constexpr qsizetype maxStemBytes = 120;

const QStringList& supportedExtensions(); // lower case, in the order the file chooser lists them

// None when the file can be imported, else the message to show. Only regular files pass: ffmpeg would
// block for ever on a FIFO or device.
std::optional<QString> validateFile(const QUrl& url);
// The refusal of a file longer than the import limit, none when it is within.
std::optional<QString> durationMessage(const QString& fileName, double seconds);

// "import-<UUID>-<stem>", the stem cut to maxStemBytes of UTF-8 on a character boundary.
QString baseName(const QString& fileName, const QString& uuidText);

// The recordings folder (~/.corvellan/recordings) and its temp folder for working files.
QString recordingsFolder();
QString temporaryFolder();
// Removes the working WAVs that a run cut short by a crash left in the temp folder; skips busy names.
void removeStaleWorkingFiles(const QString& folder, const QSet<QString>& inUse);

// The first line of a transcript, cut to 60 user-perceived characters: a note's description.
QString noteDescription(const QString& transcript);

} // namespace FileImport
