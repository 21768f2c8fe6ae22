#pragma once

#include "filetranscription/SpeakerTranscript.h"

#include <QList>
#include <QString>

#include <atomic>
#include <expected>
#include <vector>

// Splits a recording into speaker turns on the device with an engine of its own: energy-based speech
// detection, MFCC statistics per window of speech, and agglomerative clustering of the windows. The WAV is
// read block by block, so memory grows with the number of windows, not with the samples. Its calls block;
// any thread may make them.
class DiarizationService {
public:
    struct Error {
        QString message; // what could not be read
        QString description() const { return QStringLiteral("Audio conversion failed: ") + message; }
    };
    using Result = std::expected<QList<DiarizedSegment>, Error>;

    static constexpr int sampleRate = 16000;
    static constexpr double windowSeconds = 1.5;
    static constexpr double hopSeconds = 0.75;
    static constexpr double shortestSegmentSeconds = 0.5;
    // Cosine distance between two windows' normalised statistics above which they are not one speaker.
    // Chosen on espeak-ng speech: windows of one voice lie below about 0.5 from one another, windows of two
    // voices (en-us+m3 against en-us+f2, and one voice at pitches 30 and 80) above 1.0; the threshold sits
    // between the two with room on both sides.
    static constexpr double sameSpeakerThreshold = 0.8;

    static DiarizationService& shared();

    DiarizationService() = default;

    // The segments of a 16 kHz mono WAV, in time order, speakers numbered by first appearance.
    Result diarize(const QString& wavPath) const;

    // Ends a diarization under way at its next block; it then fails.
    void stop() { stopping_ = true; }

private:
    std::atomic<bool> stopping_ = false;
};

// The clustering step alone: average-linkage clusters of the rows (each a feature vector) cut at
// threshold, as a cluster index per row, numbered by first appearance.
std::vector<int> clusterAverageLinkage(const std::vector<std::vector<float>>& rows, double threshold);
