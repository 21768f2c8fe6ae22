/*
 * Checks that a recording is split into segments by speaker and that a returning voice is
 * recognised. Synthesised turns are joined into one WAV, and the segments found in it are compared
 * with the known order of voices and start times. The clustering step is also tested directly, on
 * vectors small enough to work out by hand.
 */
#include "filetranscription/DiarizationService.h"

#include "support/TestSpeech.h"
#include "support/WavBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString maleVoice = "en-us+m3";
const QString femaleVoice = "en-us+f2";

// Spoken turns one after the other in one WAV; gives the times at which each turn starts.
std::vector<double> speakTurns(const QTemporaryDir& temp, const QString& path,
                               const std::vector<std::pair<QString, QString>>& turns) {
    WavBuilder wav;
    std::vector<double> starts;
    int n = 0;
    for (const auto& [voice, text] : turns) {
        // The length so far is where this turn begins, so it is taken before the samples are
        // added; the first start is 0.
        starts.push_back(wav.durationSeconds());
        const QString part = TestSpeech::makeSpeechWav(
            text, QDir(temp.path()).filePath(QString("turn%1.wav").arg(n++)), voice);
        QVector<int16_t> pcm;
        // Scales a sample to 16 bits: 1.0 becomes 32767, the largest value that fits, and 0.5
        // becomes 16384 after rounding.
        for (float sample : TestSpeech::readSamples(part))
            pcm.push_back(static_cast<int16_t>(std::lround(sample * 32767.0f)));
        wav.samples(pcm);
    }
    // An ASSERT cannot be used here, since it needs a function that returns void.
    EXPECT_TRUE(wav.writeTo(path));
    return starts;
}

const QString firstA =
    "The quarterly report shows strong growth in every region. We expect the trend to continue "
    "through next year.";
const QString firstB =
    "That is great news. Could you tell me more about the numbers in the northern markets and the "
    "plans for hiring?";
const QString secondA =
    "Certainly. The northern markets grew by twelve percent, and we plan to hire forty new people "
    "there.";

TEST(DiarizationService, TwoVoicesTakingTurnsAreTwoSpeakersWithTheirBoundaries) {
    QTemporaryDir temp;
    const QString path = QDir(temp.path()).filePath("aba.wav");
    const auto starts =
        speakTurns(temp, path, {{maleVoice, firstA}, {femaleVoice, firstB}, {maleVoice, secondA}});
    // Every window clustered, and (as for a long recording) only a few spread over it.
    std::optional<DiarizationService::Result> segments;
    for (const std::size_t limit : {DiarizationService::defaultClusteredWindowLimit, std::size_t{8}}) {
        SCOPED_TRACE(limit);
        segments = DiarizationService(limit).diarize(path);
        // One star opens the optional and gives the Result, which tests true on success; the loop
        // below needs a second star to reach the segments.
        ASSERT_TRUE(*segments) << qPrintable(segments->error().description());

        // Consecutive segments of one speaker are one turn here.
        std::vector<std::pair<QString, double>> turns;
        for (const DiarizedSegment& segment : **segments) {
            EXPECT_LT(segment.startTime, segment.endTime);
            // A segment opens a turn only if its speaker differs from that of the last turn.
            // Speakers 1, 1, 2, 2, 1 thus give three turns, each with the start time of its first
            // segment.
            if (turns.empty() || turns.back().first != segment.speakerId)
                turns.emplace_back(segment.speakerId, segment.startTime);
        }
        ASSERT_EQ(turns.size(), 3u);
        // Speakers are numbered in the order in which they are first heard, so the third turn must
        // get the first label back and not a new one.
        EXPECT_EQ(turns[0].first, "Speaker 1");
        EXPECT_EQ(turns[1].first, "Speaker 2");
        EXPECT_EQ(turns[2].first, "Speaker 1");
        EXPECT_NEAR(turns[1].second, starts[1], 0.5);
        EXPECT_NEAR(turns[2].second, starts[2], 0.5);
    }

    // The speaker turns as the screen shows them.
    const QString text = buildSpeakerTranscript("one two three four five six", **segments);
    EXPECT_TRUE(text.startsWith("[0:00] Speaker 1:")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Speaker 2:")) << qPrintable(text);
}

TEST(DiarizationService, OneVoiceIsOneSpeakerAndSilenceHasNoSegment) {
    QTemporaryDir temp;
    const QString path = QDir(temp.path()).filePath("a.wav");
    speakTurns(temp, path, {{maleVoice, firstA}, {maleVoice, secondA}, {maleVoice, firstA}});
    DiarizationService service;
    const auto segments = service.diarize(path);
    ASSERT_TRUE(segments);
    ASSERT_FALSE(segments->isEmpty());
    for (const DiarizedSegment& segment : *segments)
        EXPECT_EQ(segment.speakerId, "Speaker 1");

    const QString quiet = QDir(temp.path()).filePath("quiet.wav");
    ASSERT_TRUE(WavBuilder().silence(5).writeTo(quiet));
    const auto none = service.diarize(quiet);
    // Silence is a success with an empty list; an error is kept for files that cannot be used.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST(DiarizationService, AnUnreadableFileIsAConversionFailure) {
    QTemporaryDir temp;
    const QString text = QDir(temp.path()).filePath("notes.wav");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words, not audio");
    file.close();
    DiarizationService service;
    for (const QString& path : {text, QDir(temp.path()).filePath("missing.wav")}) {
        const auto segments = service.diarize(path);
        ASSERT_FALSE(segments);
        EXPECT_TRUE(segments.error().description().startsWith("Audio conversion failed: "));
    }
    // A valid WAV can still be refused: this one is 44100 Hz stereo, and the service does not
    // convert it.
    const QString stereo44 = QDir(temp.path()).filePath("cd.wav");
    ASSERT_TRUE(WavBuilder(44100, 2).tone(1, 440).writeTo(stereo44));
    EXPECT_FALSE(service.diarize(stereo44));
}

TEST(DiarizationService, ClusteringCutsAverageLinkageAtTheThreshold) {
    // Two tight groups far apart in angle, and a point between them that joins neither at 0.2.
    const std::vector<std::vector<float>> rows{{1, 0}, {0, 1}, {1, 0.05f}, {0.05f, 1}, {1, 1}};
    // Measured as one minus the cosine, the point (1, 1) lies about 0.29 from (1, 0) and 0.26 from
    // (1, 0.05). The average of 0.28 is above 0.2, so it stays alone. Labels are numbered by the
    // first row of each group.
    EXPECT_EQ(clusterAverageLinkage(rows, 0.2), (std::vector<int>{0, 1, 0, 1, 2}));
    // One minus a cosine is at most 2, so this threshold joins everything.
    EXPECT_EQ(clusterAverageLinkage(rows, 2.0), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(clusterAverageLinkage({}, 0.2), std::vector<int>{});
}

} // namespace
