#pragma once

#include <QList>
#include <QString>

// One text segment of a whisper.cpp recognition; times in milliseconds from the start of the samples.
struct WhisperSegment {
    QString text;
    qint64 startTime = 0;
    qint64 endTime = 0;
    QList<qint32> tokens;

    bool operator==(const WhisperSegment&) const = default;
};
