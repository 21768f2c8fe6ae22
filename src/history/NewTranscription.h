#pragma once

#include "history/LocalTranscription.h"
#include "history/TranscriptionSource.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// A finished transcription on its way into the history, as the dictation or the file transcription knows
// it. The history makes the row of it, so every entry starts out the same whichever road it came by.
struct NewTranscription {
    QString text{};
    std::optional<QUrl> audioFile{}; // the recording, usually still in a temporary folder
    double duration = 0.0;           // seconds
    TranscriptionSource source = TranscriptionSource::local;
    std::optional<QString> localModel{}; // display name of the local model that made a local text

    // The row of a new entry made at now: a fresh id, no marks, no tags; a cloud text is credited to
    // "Remote API", a local one to its model or "Unknown".
    LocalTranscription record(const QDateTime& now) const;
};
