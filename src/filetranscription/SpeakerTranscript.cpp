/*
 * Joins two independent results: recognised text without times, and speaker segments without
 * words. buildSpeakerTranscript() deals the words out by duration, so the borders between speakers
 * are estimates. extractSpeakerLabels() finds the numbered labels in such a text again and relies
 * on the wording that DiarizedSegment::label() produces.
 */
#include "filetranscription/SpeakerTranscript.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

QString DiarizedSegment::label(int speakerIndex) {
    return QStringLiteral("Speaker %1").arg(speakerIndex + 1);
}

QString buildSpeakerTranscript(const QString& text, const QList<DiarizedSegment>& segments) {
    if (segments.isEmpty())
        return text;
    // Only the space separates words: a line break stays inside its word.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return text;
    double total = 0;
    for (const DiarizedSegment& segment : segments)
        total += segment.endTime - segment.startTime;
    if (total <= 0)
        return text;

    // Neighbouring segments of one speaker are merged into a single turn, which keeps the start
    // time of its first segment.
    struct Turn {
        QString label;
        QStringList words;
        double start = 0;
    };
    QStringList lines;
    std::optional<Turn> turn;
    const auto writeOut = [&] {
        // The multi-argument arg() fills all places in one pass, so a "%1" among the spoken words
        // is not replaced.
        if (turn && !turn->words.isEmpty())
            lines << QStringLiteral("[%1] %2: %3")
                         .arg(formatTimestamp(turn->start), turn->label, turn->words.join(QLatin1Char(' ')));
    };

    qsizetype next = 0;
    for (qsizetype i = 0; i < segments.size() && next < words.size(); ++i) {
        const DiarizedSegment& segment = segments[i];
        const qsizetype remaining = words.size() - next;
        qsizetype count = remaining;
        if (i + 1 < segments.size()) {
            const double share =
                (segment.endTime - segment.startTime) / total * static_cast<double>(words.size());
            // With 10 words and segments of 3 s and 1 s, the first share is 7.5 and is cut to 7;
            // the last segment takes the remaining 3, so rounding loses no word. A very short
            // segment still gets one word. When there are more segments than words, the words can
            // run out early, and the later segments do not appear.
            count = std::max<qsizetype>(1, static_cast<qsizetype>(std::trunc(share)));
        }
        const QStringList taken = words.mid(next, std::min(count, remaining));
        if (!turn) {
            turn = Turn{segment.speakerId, taken, segment.startTime};
        } else if (turn->label == segment.speakerId) {
            turn->words << taken;
        } else {
            writeOut();
            turn = Turn{segment.speakerId, taken, segment.startTime};
        }
        next += taken.size();
    }
    // The loop writes a turn when the speaker changes, so the last one is still open here.
    writeOut();
    return lines.join(QStringLiteral("\n\n"));
}

QStringList extractSpeakerLabels(const QString& text) {
    // "Unknown" has no number and is not reported. The digits are matched greedily, so "Speaker
    // 12" is not taken for "Speaker 1".
    static const QRegularExpression pattern(QStringLiteral("Speaker \\d+"));
    QStringList labels;
    QSet<QString> seen;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QString label = matches.next().captured();
        if (!seen.contains(label)) {
            seen.insert(label);
            labels << label;
        }
    }
    return labels;
}
