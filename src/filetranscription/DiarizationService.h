#pragma once

#include "filetranscription/SpeakerTranscript.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <expected>
#include <vector>

// Splits a recording into speaker turns on the device with an engine of its own: energy-based speech
// detection, MFCC statistics per window of speech, and agglomerative clustering of at most a fixed number
// of windows. The WAV is read block by block; memory grows with the half seconds of speech by a few
// hundred bytes each, and clustering takes the same memory and time at any length. Its calls block; any
// thread may make them.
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
    // Average cosine distance between two groups of windows above which they are not one speaker. Chosen on
    // espeak-ng speech: the groups of one voice (en-us+m3 or en-us+f2, 6 to 24 s) merged at up to 0.14, two
    // voices taking turns (m3 against f2) split at 0.29; the threshold sits between the two.
    static constexpr double sameSpeakerThreshold = 0.2;
    // Windows clustered at most (their distances take 4 bytes a pair: 18 MB); longer recordings cluster
    // windows spread evenly over them. 3000 windows are 37 minutes of speech.
    static constexpr std::size_t defaultClusteredWindowLimit = 3000;

    explicit DiarizationService(std::size_t clusteredWindowLimit = defaultClusteredWindowLimit)
        : clusteredWindowLimit_(std::max<std::size_t>(clusteredWindowLimit, 2)) {}

    // The segments of a 16 kHz mono WAV, in time order, speakers numbered by first appearance. A set cancel
    // ends the work at the next block, as stop() does.
    Result diarize(const QString& wavPath, const std::atomic<bool>* cancel = nullptr) const;

    // Ends a diarization under way at its next block; it then fails.
    void stop() { stopping_ = true; }

private:
    std::size_t clusteredWindowLimit_;
    std::atomic<bool> stopping_ = false;
};

// The clustering step alone: average-linkage clusters of the rows (each a feature vector) cut at
// threshold, as a cluster index per row, numbered by first appearance.
std::vector<int> clusterAverageLinkage(const std::vector<std::vector<float>>& rows, double threshold);
