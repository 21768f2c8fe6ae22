#include "filetranscription/DiarizationService.h"

#include "filetranscription/DiarizationFrames.h"
#include "transcription/WavReader.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <deque>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>

using namespace DiarizationFrames;

namespace {

constexpr int windowFrames = static_cast<int>(DiarizationService::windowSeconds * framesPerSecond);
constexpr int hopFrames = static_cast<int>(DiarizationService::hopSeconds * framesPerSecond);
// Turns are placed by pieces of half a second, each given to the nearest speaker found in the windows.
constexpr int pieceFrames = 50;
constexpr double meanWeight = 2.0;

struct Window {
    int begin;
    int end;
    std::array<double, featureSize> sum{};
    std::array<double, featureSize> squares{};
    int frames = 0;
};

std::vector<Window> windowsOf(const Region& region) {
    std::vector<Window> windows;
    int start = region.begin;
    for (; start + windowFrames <= region.end; start += hopFrames)
        windows.push_back({start, start + windowFrames});
    if (windows.empty())
        windows.push_back({region.begin, region.end});
    else if (windows.back().end < region.end)
        windows.push_back({region.end - windowFrames, region.end});
    return windows;
}

// Short pieces side by side over the region, for placing the turns; a last bit too short to tell joins the
// piece before it.
std::vector<Window> piecesOf(const Region& region) {
    std::vector<Window> pieces;
    for (int start = region.begin; start < region.end; start += pieceFrames)
        pieces.push_back({start, std::min(start + pieceFrames, region.end)});
    if (pieces.size() > 1 && pieces.back().end - pieces.back().begin < pieceFrames / 2) {
        pieces[pieces.size() - 2].end = pieces.back().end;
        pieces.pop_back();
    }
    return pieces;
}

// Adds feature to every stretch of stretches (sorted by start and end) that holds frame t; first is the
// first stretch that may still do so.
void addToStretches(std::vector<Window>& stretches, std::size_t& first, int t,
                    const std::array<float, featureSize>& feature) {
    while (first < stretches.size() && stretches[first].end <= t)
        ++first;
    for (std::size_t i = first; i < stretches.size() && stretches[i].begin <= t; ++i) {
        Window& stretch = stretches[i];
        if (t >= stretch.end)
            continue;
        for (int k = 0; k < featureSize; ++k) {
            stretch.sum[k] += feature[k];
            stretch.squares[k] += static_cast<double>(feature[k]) * feature[k];
        }
        ++stretch.frames;
    }
}

// A stretch as the vector that is compared: mean and spread of every coefficient, each divided by the
// coefficient's spread over all speech, the means weighed double (they carry the voice; the spreads mostly
// carry what is said).
std::vector<float> statistics(const Window& stretch, const std::array<double, featureSize>& scale) {
    std::vector<float> row(2 * featureSize);
    for (int k = 0; k < featureSize; ++k) {
        const double mean = stretch.sum[k] / stretch.frames;
        const double spread = std::sqrt(std::max(0.0, stretch.squares[k] / stretch.frames - mean * mean));
        row[k] = static_cast<float>(meanWeight * mean * scale[k]);
        row[featureSize + k] = static_cast<float>(spread * scale[k]);
    }
    return row;
}

double cosineSimilarity(const std::vector<float>& a, const std::vector<double>& b) {
    double dot = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        dot += a[k] * b[k];
        aa += static_cast<double>(a[k]) * a[k];
        bb += b[k] * b[k];
    }
    return aa > 0 && bb > 0 ? dot / std::sqrt(aa * bb) : 0;
}

} // namespace

std::vector<int> clusterAverageLinkage(const std::vector<std::vector<float>>& rows, double threshold) {
    const std::size_t n = rows.size();
    if (n < 2)
        return std::vector<int>(n, 0);
    // Condensed matrix of cosine distances, upper triangle row by row.
    const auto at = [n](std::size_t i, std::size_t j) {
        if (i > j)
            std::swap(i, j);
        return i * n - i * (i + 1) / 2 + (j - i - 1);
    };
    std::vector<double> norms(n);
    for (std::size_t i = 0; i < n; ++i)
        norms[i] = std::sqrt(std::inner_product(rows[i].begin(), rows[i].end(), rows[i].begin(), 0.0));
    std::vector<float> distance(n * (n - 1) / 2);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double dot = std::inner_product(rows[i].begin(), rows[i].end(), rows[j].begin(), 0.0);
            const double denominator = norms[i] * norms[j];
            distance[at(i, j)] = static_cast<float>(denominator > 0 ? 1.0 - dot / denominator : 1.0);
        }

    // Nearest-neighbour chain: average linkage is reducible, so the merges it finds, cut at the threshold,
    // are those of the plain algorithm, in O(n²).
    std::vector<int> size(n, 1);
    std::vector<bool> active(n, true);
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    const std::function<std::size_t(std::size_t)> root = [&](std::size_t i) {
        return parent[i] == i ? i : parent[i] = root(parent[i]);
    };
    std::vector<std::size_t> chain;
    std::size_t remaining = n;
    while (remaining > 1) {
        if (chain.empty())
            chain.push_back(
                static_cast<std::size_t>(std::find(active.begin(), active.end(), true) - active.begin()));
        const std::size_t a = chain.back();
        std::size_t best = n;
        double bestDistance = std::numeric_limits<double>::infinity();
        if (chain.size() >= 2) {
            best = chain[chain.size() - 2];
            bestDistance = distance[at(a, best)];
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (k != a && active[k] && distance[at(a, k)] < bestDistance) {
                best = k;
                bestDistance = distance[at(a, k)];
            }
        }
        if (chain.size() < 2 || best != chain[chain.size() - 2]) {
            chain.push_back(best);
            continue;
        }
        chain.pop_back();
        chain.pop_back();
        if (bestDistance <= threshold)
            parent[root(best)] = root(a);
        for (std::size_t k = 0; k < n; ++k) {
            if (k != a && k != best && active[k])
                distance[at(a, k)] =
                    static_cast<float>((size[a] * distance[at(a, k)] + size[best] * distance[at(best, k)]) /
                                       (size[a] + size[best]));
        }
        size[a] += size[best];
        active[best] = false;
        --remaining;
    }

    std::vector<int> labels(n);
    std::vector<int> numberOfRoot(n, -1);
    int next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int& number = numberOfRoot[root(i)];
        if (number < 0)
            number = next++;
        labels[i] = number;
    }
    return labels;
}

DiarizationService::Result DiarizationService::diarize(const QString& wavPath,
                                                       const std::atomic<bool>* cancel) const {
    const auto stopped = [this, cancel] { return stopping_ || (cancel && *cancel); };
    BlockReader reader;
    if (auto opened = reader.open(wavPath); !opened)
        return std::unexpected(opened.error());

    // First pass: the loudness of every frame, for the speech regions.
    SpeechRegions detector;
    if (!forEachFrame(reader, stopped, [&](const float* frame, int) {
            double sum = 0;
            for (int i = 0; i < frameLength; ++i)
                sum += static_cast<double>(frame[i]) * frame[i];
            detector.add(static_cast<float>(10.0 * std::log10(sum / frameLength + 1e-10)));
        }))
        return std::unexpected(Error{QStringLiteral("stopped")});
    const std::vector<Region> regions = detector.finish();
    if (regions.empty())
        return QList<DiarizedSegment>{};

    // The windows that are clustered: all of them up to the limit, else as many spread evenly over the
    // recording, so that clustering takes the same memory and time at any length. The pieces, one per half
    // second of speech, then go to their nearest speaker.
    std::size_t windowCount = 0;
    std::size_t pieceCount = 0;
    for (const Region& region : regions) {
        windowCount += windowsOf(region).size();
        pieceCount += piecesOf(region).size();
    }
    const std::size_t stride = (windowCount + clusteredWindowLimit_ - 1) / clusteredWindowLimit_;
    std::vector<Window> windows;
    windows.reserve(windowCount / stride + 1);
    std::vector<Window> pieces;
    pieces.reserve(pieceCount);
    std::vector<std::size_t> firstPieceOfRegion;
    firstPieceOfRegion.reserve(regions.size() + 1);
    std::size_t windowIndex = 0;
    for (const Region& region : regions) {
        for (const Window& window : windowsOf(region)) {
            if (windowIndex++ % stride == 0)
                windows.push_back(window);
        }
        firstPieceOfRegion.push_back(pieces.size());
        const auto ownPieces = piecesOf(region);
        pieces.insert(pieces.end(), ownPieces.begin(), ownPieces.end());
    }
    firstPieceOfRegion.push_back(pieces.size());

    // Second pass: cepstra of the speech frames with their deltas, summed into the windows and pieces they
    // fall in.
    if (auto rewound = reader.rewind(); !rewound)
        return std::unexpected(rewound.error());
    Mfcc mfcc;
    std::size_t region = 0;
    std::size_t firstWindow = 0;
    std::size_t firstPiece = 0;
    std::deque<std::pair<int, std::array<float, cepstra>>> recent; // the current region's last frames
    const auto accumulate = [&](std::size_t position) {
        // Delta of the frame at position from its neighbours within the region, two on each side.
        const auto& [frameIndex, c] = recent[position];
        std::array<float, featureSize> feature{};
        for (int k = 0; k < cepstra; ++k) {
            feature[k] = c[k];
            float delta = 0;
            for (std::size_t step = 1; step <= 2; ++step) {
                const auto after = std::min(position + step, recent.size() - 1);
                const auto before = position >= step ? position - step : 0;
                delta += static_cast<float>(step) * (recent[after].second[k] - recent[before].second[k]);
            }
            feature[cepstra + k] = delta / 10.0f;
        }
        addToStretches(windows, firstWindow, frameIndex, feature);
        addToStretches(pieces, firstPiece, frameIndex, feature);
    };
    std::size_t pending = 0; // the first frame of recent not yet accumulated
    const auto flushRegion = [&] {
        for (; pending < recent.size(); ++pending)
            accumulate(pending);
        recent.clear();
        pending = 0;
    };
    if (!forEachFrame(reader, stopped, [&](const float* frame, int t) {
            while (region < regions.size() && t >= regions[region].end) {
                flushRegion();
                ++region;
            }
            if (region >= regions.size() || t < regions[region].begin)
                return;
            recent.emplace_back(t, mfcc(frame));
            // A frame's delta is whole once two frames follow it.
            while (pending + 2 < recent.size())
                accumulate(pending++);
            while (pending > 2) {
                recent.pop_front();
                --pending;
            }
        }))
        return std::unexpected(Error{QStringLiteral("stopped")});
    flushRegion();

    std::array<double, featureSize> scale{};
    {
        std::array<double, featureSize> sum{};
        std::array<double, featureSize> squares{};
        double frames = 0;
        for (const Window& piece : pieces) {
            for (int k = 0; k < featureSize; ++k) {
                sum[k] += piece.sum[k];
                squares[k] += piece.squares[k];
            }
            frames += piece.frames;
        }
        for (int k = 0; k < featureSize; ++k) {
            const double mean = frames > 0 ? sum[k] / frames : 0;
            const double spread =
                frames > 0 ? std::sqrt(std::max(0.0, squares[k] / frames - mean * mean)) : 0;
            scale[k] = spread > 1e-9 ? 1.0 / spread : 0.0;
        }
    }

    // Who speaks: the windows clustered.
    std::vector<std::vector<float>> rows;
    for (const Window& window : windows) {
        if (window.frames > 0)
            rows.push_back(statistics(window, scale));
    }
    if (rows.empty())
        return QList<DiarizedSegment>{};
    const std::vector<int> labels = clusterAverageLinkage(rows, sameSpeakerThreshold);
    const int speakers = *std::max_element(labels.begin(), labels.end()) + 1;
    std::vector<std::vector<double>> centroids(static_cast<std::size_t>(speakers),
                                               std::vector<double>(2 * featureSize, 0.0));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t k = 0; k < rows[i].size(); ++k)
            centroids[static_cast<std::size_t>(labels[i])][k] += rows[i][k];
    rows = {};

    // When: every piece goes to the nearest speaker; a lone piece between two of another speaker follows
    // them, and runs of one speaker make one span.
    struct Span {
        double start;
        double end;
        int speaker;
    };
    std::vector<Span> spans;
    const auto seconds = [](double frames) { return frames / framesPerSecond; };
    for (std::size_t r = 0; r < regions.size(); ++r) {
        std::vector<int> owner;
        for (std::size_t p = firstPieceOfRegion[r]; p < firstPieceOfRegion[r + 1]; ++p) {
            int best = 0;
            if (speakers > 1 && pieces[p].frames > 0) {
                const std::vector<float> row = statistics(pieces[p], scale);
                double bestSimilarity = -2;
                for (int c = 0; c < speakers; ++c) {
                    const double similarity = cosineSimilarity(row, centroids[static_cast<std::size_t>(c)]);
                    if (similarity > bestSimilarity) {
                        bestSimilarity = similarity;
                        best = c;
                    }
                }
            }
            owner.push_back(best);
        }
        for (std::size_t i = 1; i + 1 < owner.size(); ++i) {
            if (owner[i - 1] == owner[i + 1] && owner[i] != owner[i - 1])
                owner[i] = owner[i - 1];
        }
        for (std::size_t i = 0; i < owner.size(); ++i) {
            const Window& piece = pieces[firstPieceOfRegion[r] + i];
            if (i > 0 && owner[i] == spans.back().speaker)
                spans.back().end = seconds(piece.end);
            else
                spans.push_back({seconds(piece.begin), seconds(piece.end), owner[i]});
        }
    }

    // A segment too short to tell joins its neighbour: the one before it when they touch, else the next.
    for (std::size_t i = 0; i < spans.size() && spans.size() > 1;) {
        if (spans[i].end - spans[i].start >= shortestSegmentSeconds) {
            ++i;
            continue;
        }
        const bool touchesPrevious = i > 0 && spans[i - 1].end >= spans[i].start - 1e-9;
        if (i > 0 && (touchesPrevious || i + 1 == spans.size()))
            spans[i - 1].end = spans[i].end;
        else
            spans[i + 1].start = spans[i].start;
        spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i));
        i = i > 0 ? i - 1 : 0;
    }
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (!merged.empty() && merged.back().speaker == span.speaker &&
            merged.back().end >= span.start - 1e-9)
            merged.back().end = span.end;
        else
            merged.push_back(span);
    }

    QList<DiarizedSegment> segments;
    std::vector<int> numberOf(static_cast<std::size_t>(speakers), -1);
    int next = 0;
    for (const Span& span : merged) {
        int& number = numberOf[static_cast<std::size_t>(span.speaker)];
        if (number < 0)
            number = next++;
        segments.append(
            {QUuid::createUuid(), DiarizedSegment::label(number), span.start, span.end, QString()});
    }
    return segments;
}
