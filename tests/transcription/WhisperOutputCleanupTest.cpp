/*
 * Runs the clean-up of recognized text and the test for meaningless transcriptions through tables
 * of inputs and expected results. Each row becomes a test of its own through the parameterized
 * fixtures, so one failing row does not hide the others. Rows that must come back unchanged guard
 * against removing too much. A last test pins the phrase list by its size and its two ends.
 */
#include "transcription/WhisperOutputCleanup.h"

#include <gtest/gtest.h>

namespace {

struct CleanCase {
    const char* input;
    const char* expected;
    // GoogleTest finds this through argument-dependent lookup and prints the input text for a
    // failing row, in place of the struct's raw bytes.
    friend void PrintTo(const CleanCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }
};

class CleanRecognizedTextTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanRecognizedTextTest, cleansAsExpected) {
    EXPECT_EQ(cleanRecognizedText(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

// Several rows come in pairs that mark a limit. "Thank you." goes as the closing sentence but
// stays when "See you tomorrow." follows; "And" goes as a word but not as the start of "Andrew";
// "you know" goes between commas but not at the beginning. Stacked sign-offs need repeated removal
// from the end, since "Thank you." becomes the last sentence once "Bye bye." is gone.
INSTANTIATE_TEST_SUITE_P(
    Table, CleanRecognizedTextTest,
    ::testing::Values(
        // A text that is nothing but a stock phrase is empty, whatever its case and framing.
        CleanCase{"Thank you.", ""}, CleanCase{"  thank you.  ", ""}, CleanCase{"so, yeah", ""},
        CleanCase{"Okay.", ""}, CleanCase{"Hmm", ""}, CleanCase{"No, no.", ""}, CleanCase{"", ""},
        CleanCase{"Thanks for watching!", ""},
        // Leading commas, a leading "and" and a trailing run of dots.
        CleanCase{"And then we left...", "then we left."}, CleanCase{", so, we begin", "so, we begin"},
        CleanCase{"Andrew called", "Andrew called"},
        // Comma-framed fillers and sound notes go wherever they stand.
        CleanCase{"I went there, um, yesterday", "I went there yesterday"},
        CleanCase{"I think, you know, it works", "I think it works"},
        CleanCase{"[Music playing] Hello there", "Hello there"}, CleanCase{"(background music)", ""},
        // Sign-offs go when they are the closing sentences, also stacked.
        CleanCase{"That's all for today. Thanks for watching.", "That's all for today."},
        CleanCase{"Send the report. Thank you. Bye bye.", "Send the report."},
        CleanCase{"It was a long story. The end.", "It was a long story."},
        // Words and sentences that merely contain a phrase are left whole.
        CleanCase{"brightly", "brightly"}, CleanCase{"copyright notice", "copyright notice"},
        CleanCase{"At the end. Then we left", "At the end. Then we left"},
        CleanCase{"I said goodbye to her", "I said goodbye to her"},
        CleanCase{"Thank you. See you tomorrow.", "Thank you. See you tomorrow."},
        CleanCase{"Turn right at the well", "Turn right at the well"},
        CleanCase{"You know, it works", "You know, it works"},
        CleanCase{"The music playing next door is loud", "The music playing next door is loud"},
        CleanCase{"We reached the end of the road", "We reached the end of the road"}));

struct MeaninglessCase {
    const char* input;
    bool meaningless;
    friend void PrintTo(const MeaninglessCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }
};

class MeaninglessTranscriptionTest : public ::testing::TestWithParam<MeaninglessCase> {};

TEST_P(MeaninglessTranscriptionTest, decides) {
    // The table holds narrow UTF-8 literals, among them a dash and Japanese text, so they are
    // decoded explicitly.
    EXPECT_EQ(isMeaninglessTranscription(QString::fromUtf8(GetParam().input)), GetParam().meaningless)
        << GetParam().input;
}

// Case, spaces and punctuation around a word do not count: "Um," and "  so  " are as empty of
// meaning as "hmm". Digits and non-Latin letters are content, and a filler word such as "the"
// stops being meaningless once other words follow.
INSTANTIATE_TEST_SUITE_P(Table, MeaninglessTranscriptionTest,
                         ::testing::Values(MeaninglessCase{"", true}, MeaninglessCase{"no", true},
                                           MeaninglessCase{"the.", true}, MeaninglessCase{"Um,", true},
                                           MeaninglessCase{"  so  ", true}, MeaninglessCase{"...", true},
                                           MeaninglessCase{"—!?", true}, MeaninglessCase{"hmm", true},
                                           MeaninglessCase{"Well.", true}, MeaninglessCase{"[]", true},
                                           MeaninglessCase{"123", false}, MeaninglessCase{"yes", false},
                                           MeaninglessCase{"the end is near", false},
                                           MeaninglessCase{"日本語", false}));

TEST(HallucinationPhrasesTest, keepsTheFixedList) {
    const QStringList& phrases = hallucinationPhrases();
    // Stops the test on a wrong size, before first() and last(), which need a non-empty list.
    ASSERT_EQ(phrases.size(), 36);
    EXPECT_EQ(phrases.first(), ", and the end.");
    EXPECT_EQ(phrases.last(), "(background music)");
}

} // namespace
