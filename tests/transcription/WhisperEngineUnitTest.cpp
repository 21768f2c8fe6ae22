/*
 * Checks the engine's free functions and value types with plain arguments, without loading a
 * model: error descriptions, the thread count, the initial prompt, the whisper.cpp parameters and
 * the sorting of library log lines. The tests are independent of each other. The last one changes
 * the process environment and therefore clears its variable at the end.
 */
#include "transcription/EngineError.h"
#include "transcription/WhisperContext.h"
#include "transcription/WhisperLogFilter.h"
#include "transcription/WhisperServiceError.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(WhisperServiceErrorTest, describesEveryCase) {
    using Code = WhisperServiceError::Code;
    EXPECT_EQ(WhisperServiceError::transcriptionFailed("No meaningful speech detected").description(),
              "Transcription failed: No meaningful speech detected");
    EXPECT_EQ(WhisperServiceError(Code::modelNotFound).description(),
              "The specified model could not be found.");
    EXPECT_EQ(WhisperServiceError(Code::modelNotDownloaded).description(),
              "The model needs to be downloaded before use.");
    EXPECT_EQ(WhisperServiceError(Code::initializationFailed).description(),
              "Failed to initialize Whisper service.");
    EXPECT_EQ(WhisperServiceError(Code::audioFormatNotSupported).description(),
              "The audio format is not supported.");
    EXPECT_EQ(WhisperServiceError(Code::contextCreationFailed).description(),
              "Failed to create Whisper context.");
    // A wrapped domain error shows its message alone; the domain name and the code stay out of the
    // text.
    EXPECT_EQ(EngineError(DomainError{"Qwen3ASR", -11, "Failed to extract model zip"}).description(),
              "Failed to extract model zip");
}

TEST(WhisperEngineTest, usesAllButTwoProcessorsUpToEight) {
    // The count is processors minus two, held between 1 and 8: 2 gives 0 and is raised to 1, 10
    // gives 8, and 12 gives 10, which is cut to 8.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}, {10, 8}, {12, 8}};
    for (auto [processors, threads] : cases) {
        EXPECT_EQ(recognitionThreadCount(processors, 0), threads) << processors;
        // Until other programs want more than every processor, the full count is used.
        EXPECT_EQ(recognitionThreadCount(processors, processors), threads) << processors;
    }
}

TEST(WhisperEngineTest, shrinksByTheShareOfProcessorsLeftWhenOtherThreadsWantMoreThanAll) {
    // Above one waiting thread per processor, the full count is multiplied by processors / others
    // and rounded down, but never below 1. For 8 and 9 that is 6 * 8 / 9 = 5.33, so 5. The cap of
    // 8 comes before the scaling: 16 and 32 give 8 / 2 = 4, where an uncapped 14 would give 7.
    const struct {
        int processors;
        int others;
        int threads;
    } cases[] = {{8, 9, 5}, {8, 16, 3}, {8, 24, 2},  {8, 1000, 1},
                 {4, 5, 1}, {1, 9, 1},  {16, 32, 4}, {8, std::numeric_limits<int>::max(), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(recognitionThreadCount(c.processors, c.others), c.threads)
            << c.processors << " " << c.others;
}

TEST(WhisperEngineTest, confinedToSomeProcessorsExpectsItsShareOfTheMachinesOtherThreads) {
    // 8 of 16 processors with 16 others ready on the machine: 8 of them compete here, not more than all.
    EXPECT_EQ(recognitionThreadCount(8, 16, 16), 6);
    // Half of the 32 others count here: 16 against 8 processors halves the full count of 6.
    EXPECT_EQ(recognitionThreadCount(8, 32, 16), 3);
    // The share is 15 * 4 / 15 = 4, equal to the processors and not above them, so the full count
    // of 2 stays.
    EXPECT_EQ(recognitionThreadCount(4, 15, 15), 2);
    EXPECT_EQ(recognitionThreadCount(4, 1000, 16), 1);
}

TEST(WhisperEngineTest, composesAnInitialPromptOnlyForLargeModelsWithAFixedLanguage) {
    EXPECT_EQ(initialPromptFor(std::nullopt, "de", 32), "Clear German speech transcription.");
    EXPECT_EQ(initialPromptFor(std::nullopt, "en", 40), "Clear English speech transcription.");
    EXPECT_EQ(initialPromptFor(std::nullopt, "de", 24), std::nullopt);
    EXPECT_EQ(initialPromptFor(std::nullopt, "auto", 32), std::nullopt);
    EXPECT_EQ(initialPromptFor(QString(""), "de", 32), QString(""));
    // A prompt that was set is passed through unchanged, even though "auto" and 4 would yield none
    // of the composed ones.
    EXPECT_EQ(initialPromptFor(QString("Tolva, Corvellan"), "auto", 4), QString("Tolva, Corvellan"));
}

TEST(WhisperEngineTest, setsEveryRecognitionParameter) {
    const char* language = "de";
    const char* prompt = "Tolva";
    const whisper_full_params p = recognitionParameters(3, language, prompt, true);
    EXPECT_EQ(p.strategy, WHISPER_SAMPLING_GREEDY);
    EXPECT_EQ(p.n_threads, 3);
    EXPECT_EQ(p.offset_ms, 0);
    EXPECT_TRUE(p.translate);
    EXPECT_FALSE(p.no_context);
    EXPECT_FALSE(p.single_segment);
    EXPECT_FALSE(p.print_special || p.print_progress || p.print_realtime || p.print_timestamps);
    EXPECT_EQ(p.max_len, 0);
    EXPECT_EQ(p.max_tokens, 0);
    // Comparing char pointers compares addresses: the parameters hold the caller's own strings,
    // not copies, so both must stay alive until recognition has finished.
    EXPECT_EQ(p.initial_prompt, prompt);
    EXPECT_EQ(p.language, language);
    EXPECT_TRUE(p.suppress_blank);
    EXPECT_FLOAT_EQ(p.temperature, 0.0f);
    // When a decoding fails the thresholds, whisper.cpp tries again with the temperature raised by
    // this step.
    EXPECT_FLOAT_EQ(p.temperature_inc, 0.2f);
    EXPECT_FLOAT_EQ(p.logprob_thold, -0.8f);
    EXPECT_FLOAT_EQ(p.no_speech_thold, 0.5f);
    const whisper_full_params detect = recognitionParameters(1, nullptr, nullptr, false);
    // whisper.cpp detects the language itself when given a null pointer.
    EXPECT_EQ(detect.language, nullptr);
    EXPECT_EQ(detect.initial_prompt, nullptr);
    EXPECT_FALSE(detect.translate);
}

TEST(WhisperLogFilterTest, classifiesLibraryLines) {
    using D = WhisperLogDisposition;
    // The text can outrank the level: blank or null text and Core ML messages are dropped even as
    // errors. A continuation line carries no severity of its own and is kept as an error, while
    // the model-loading line at info level shows up in verbose mode alone.
    const struct {
        int level;
        const char* text;
        bool verbose;
        D expected;
    } cases[] = {
        {GGML_LOG_LEVEL_ERROR, "whisper_init: failed to read model\n", false, D::error},
        {GGML_LOG_LEVEL_ERROR, "failed to load Core ML model from x", false, D::drop},
        {GGML_LOG_LEVEL_CONT, "something.mlmodelc missing", true, D::drop},
        {GGML_LOG_LEVEL_CONT, "more of an error", false, D::error},
        {GGML_LOG_LEVEL_WARN, "low memory", false, D::warning},
        {GGML_LOG_LEVEL_INFO, "whisper_model_load: n_vocab = 51865", false, D::drop},
        {GGML_LOG_LEVEL_INFO, "whisper_model_load: n_vocab = 51865", true, D::debug},
        {GGML_LOG_LEVEL_DEBUG, "ggml_metal_init: loaded kernel_add", true, D::drop},
        {GGML_LOG_LEVEL_DEBUG, "ggml_metal_mem_pool_free: freed", true, D::drop},
        {GGML_LOG_LEVEL_NONE, "plain", true, D::debug},
        {GGML_LOG_LEVEL_ERROR, "  \n", true, D::drop},
        {GGML_LOG_LEVEL_ERROR, nullptr, true, D::drop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyWhisperLogLine(c.level, c.text, c.verbose), c.expected)
            << (c.text ? c.text : "null");
}

TEST(WhisperLogFilterTest, verboseOnlyWithExactlyOne) {
    // The variable is read again on each call, since the three checks follow its changes. Even
    // "true" does not switch the logs on.
    qputenv("CORVELLAN_WHISPER_VERBOSE_LOGS", "true");
    EXPECT_FALSE(whisperVerboseLogsEnabled());
    qputenv("CORVELLAN_WHISPER_VERBOSE_LOGS", "1");
    EXPECT_TRUE(whisperVerboseLogsEnabled());
    // Unset at the end so that later tests in this process do not inherit verbose logging.
    qunsetenv("CORVELLAN_WHISPER_VERBOSE_LOGS");
    EXPECT_FALSE(whisperVerboseLogsEnabled());
}

} // namespace
