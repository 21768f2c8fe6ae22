/*
 * Builds a history row from a finished transcription; fields not set here, such as tags, keep the
 * defaults of LocalTranscription.
 */
#include "history/NewTranscription.h"

#include <QUuid>

LocalTranscription NewTranscription::record(const QDateTime& now) const {
    LocalTranscription row;
    row.id = QUuid::createUuid();
    row.text = text;
    row.audioFileURL = audioFile;
    row.duration = duration;
    row.language = QStringLiteral("en");
    // localModel counts for a local source only; a remote one ignores it.
    row.modelUsed = source == TranscriptionSource::remote ? QStringLiteral("Remote API")
                                                          : localModel.value_or(QStringLiteral("Unknown"));
    row.createdAt = now;
    row.updatedAt = now;
    row.source = source;
    return row;
}
