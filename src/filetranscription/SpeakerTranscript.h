#pragma once

#include "core/Timestamp.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// One stretch of audio attributed to one speaker.
struct DiarizedSegment {
    QUuid id;
    QString speakerId;    // "Speaker 1", "Speaker 2", … or "Unknown"
    double startTime = 0; // seconds from the start of the audio
    double endTime = 0;
    QString text; // always empty: the words are shared out by buildSpeakerTranscript

    static QString label(int speakerIndex); // "Speaker " + (index + 1)
};

// The recognised text shared out among the segments in proportion to their durations, as turns of the form
// "[M:SS] Speaker N: words" separated by one empty line. The text comes back unchanged when there is nothing
// to share out (no segments, no words, no duration).
QString buildSpeakerTranscript(const QString& text, const QList<DiarizedSegment>& segments);

// The distinct "Speaker <digits>" labels of text, in order of first appearance.
QStringList extractSpeakerLabels(const QString& text);
