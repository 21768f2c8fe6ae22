// The generated models must drive the real whisper.cpp and Parakeet code from file to transcript, since every
// recogniser test builds on them.
#include "support/TestModels.h"
#include "support/TestSpeech.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <parakeet.h>
#include <whisper.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int sampleRate = 16000;
constexpr int threads = 2;

struct WhisperFree {
    void operator()(whisper_context* ctx) const { whisper_free(ctx); }
};
using WhisperHandle = std::unique_ptr<whisper_context, WhisperFree>;

struct ParakeetFree {
    void operator()(parakeet_context* ctx) const { parakeet_free(ctx); }
};
using ParakeetHandle = std::unique_ptr<parakeet_context, ParakeetFree>;

WhisperHandle loadWhisper(const QString& path) {
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    return WhisperHandle(whisper_init_from_file_with_params(QFile::encodeName(path).constData(), params));
}

ParakeetHandle loadParakeet(const QString& path) {
    parakeet_context_params params = parakeet_context_default_params();
    params.use_gpu = false;
    return ParakeetHandle(parakeet_init_from_file_with_params(QFile::encodeName(path).constData(), params));
}

bool isValidUtf8(const char* text) {
    const QByteArray bytes(text);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

class TestModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QString wav =
            TestSpeech::makeSpeechWav(QStringLiteral("Hello world, this is a dictation test."),
                                      dir_.filePath(QStringLiteral("speech.wav")));
        ASSERT_FALSE(wav.isEmpty());
        samples_ = TestSpeech::readSamples(wav);
        ASSERT_GT(samples_.size(), static_cast<size_t>(sampleRate)); // more than a second of speech
    }

    // Audio length in the 10 ms units both libraries report times in.
    int64_t durationCentiseconds() const { return static_cast<int64_t>(samples_.size()) * 100 / sampleRate; }

    QTemporaryDir dir_;
    std::vector<float> samples_;
};

// The model follows a fixed script, one word per second of audio, so tests that need a transcript get one
// quickly and without whisper.cpp's low-confidence retries.
TEST_F(TestModelsTest, WhisperModelReadsAsTinyAndTranscribesOneScriptedWordPerSecond) {
    const QString path = TestModels::whisperModelPath();
    ASSERT_FALSE(path.isEmpty());
    const WhisperHandle ctx = loadWhisper(path);
    ASSERT_NE(ctx, nullptr);
    EXPECT_STREQ(whisper_model_type_readable(ctx.get()), "tiny");
    EXPECT_TRUE(whisper_is_multilingual(ctx.get()));

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threads;
    params.print_progress = false;
    params.print_timestamps = false;
    params.language = nullptr; // detect
    // Looks up the non-speech symbols by text, as the blank suppression looks up " ".
    params.suppress_nst = true;
    ASSERT_EQ(whisper_full(ctx.get(), params, samples_.data(), static_cast<int>(samples_.size())), 0);
    EXPECT_EQ(whisper_full_lang_id(ctx.get()), whisper_lang_id("en"));

    const int segments = whisper_full_n_segments(ctx.get());
    ASSERT_GT(segments, 0);
    std::string text;
    int64_t end = 0;
    for (int i = 0; i < segments; ++i) {
        SCOPED_TRACE(i);
        const int64_t t0 = whisper_full_get_segment_t0(ctx.get(), i);
        const int64_t t1 = whisper_full_get_segment_t1(ctx.get(), i);
        EXPECT_EQ(t0, end);
        EXPECT_EQ(t1, t0 + 100);
        EXPECT_LT(t0, durationCentiseconds());
        const char* segmentText = whisper_full_get_segment_text(ctx.get(), i);
        EXPECT_TRUE(isValidUtf8(segmentText));
        text += segmentText;
        end = t1;
    }
    // whisper.cpp stops once less than 100 ms is left, so the segments cover all but that.
    EXPECT_GE(end + 10, durationCentiseconds());
    EXPECT_THAT(text, ::testing::StartsWith(" The quick"));
}

TEST_F(TestModelsTest, ParakeetModelTranscribesWithTokenTimesInsideTheAudio) {
    const QString path = TestModels::parakeetModelPath();
    ASSERT_FALSE(path.isEmpty());
    const ParakeetHandle ctx = loadParakeet(path);
    ASSERT_NE(ctx, nullptr);

    parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
    params.n_threads = threads;
    ASSERT_EQ(parakeet_full(ctx.get(), params, samples_.data(), static_cast<int>(samples_.size())), 0);

    // Random weights: the words are noise, but there are words, and they sit inside the audio.
    const int segments = parakeet_full_n_segments(ctx.get());
    ASSERT_GT(segments, 0);
    for (int i = 0; i < segments; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(isValidUtf8(parakeet_full_get_segment_text(ctx.get(), i)));
        EXPECT_EQ(parakeet_full_get_segment_t0(ctx.get(), i), 0);
        // One mel frame more than the audio: the last frame is centred on its end.
        EXPECT_LE(parakeet_full_get_segment_t1(ctx.get(), i), durationCentiseconds() + 1);
        const int tokens = parakeet_full_n_tokens(ctx.get(), i);
        EXPECT_GT(tokens, 0);
        for (int j = 0; j < tokens; ++j) {
            const parakeet_token_data token = parakeet_full_get_token_data(ctx.get(), i, j);
            EXPECT_GE(token.t0, 0);
            EXPECT_LE(token.t0, token.t1);
            EXPECT_LT(token.t0, durationCentiseconds());
            EXPECT_GE(token.id, 0);
            EXPECT_LT(token.id, parakeet_n_vocab(ctx.get()));
        }
    }
}

// A download cut short or a file of the wrong kind is refused with null, not a crash.
TEST_F(TestModelsTest, DamagedModelFilesAreRefused) {
    for (const auto& [kind, source] : {std::pair{"whisper", TestModels::whisperModelPath()},
                                       std::pair{"parakeet", TestModels::parakeetModelPath()}}) {
        ASSERT_FALSE(source.isEmpty());
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();

        const std::pair<const char*, QByteArray> cases[] = {
            {"cut in half", whole.left(whole.size() / 2)},
            {"a WAV file", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(64, '\x01')},
        };
        for (const auto& [what, bytes] : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + what);
            const QString damaged = dir_.filePath(QStringLiteral("damaged.bin"));
            QFile out(damaged);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(bytes), bytes.size());
            out.close();
            if (std::string(kind) == "whisper")
                EXPECT_EQ(loadWhisper(damaged), nullptr);
            else
                EXPECT_EQ(loadParakeet(damaged), nullptr);
        }
    }
}

} // namespace
