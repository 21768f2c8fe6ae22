/*
 * Stores a transcription record after settling where its audio lives. The path check decides
 * whether the storage manager must keep the file, and the database row is written last so that it
 * carries the final audio URL or none.
 */
#include "transcription/TranscriptionHistoryWriter.h"

#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "transcription/TranscriptionLog.h"

#include <QDir>
#include <QFileInfo>

namespace TranscriptionHistoryWriter {

namespace {

// Canonical paths resolve links and "..", and are empty for a file that does not exist, so a
// missing recording counts as outside. Without the empty-folder test a missing folder would match
// every absolute path. The added separator stops /rec from matching /rec-old/a.wav.
bool isInside(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalPath.startsWith(canonicalFolder + QDir::separator());
}

} // namespace

std::expected<void, DatabaseError> save(LocalTranscription record, LocalStorageManager& storage,
                                        LocalTranscriptionDatabase& database) {
    if (record.audioFileURL) {
        const QString recordings = storage.storageConfiguration().recordingsDirectory.toLocalFile();
        if (!isInside(record.audioFileURL->toLocalFile(), recordings)) {
            const auto kept = storage.saveAudioFile(*record.audioFileURL, record.duration, record.id);
            if (kept) {
                record.audioFileURL = *kept;
            } else {
                qCDebug(lcTranscription)
                    << "[LocalTranscriptionCoordinator] Recording not kept:" << kept.error().description();
                record.audioFileURL.reset();
            }
        }
    }
    return database.saveTranscription(record);
}

} // namespace TranscriptionHistoryWriter
