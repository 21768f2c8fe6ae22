/*
 * Checks the text steps around voice commands as tables of input and expected output: matching a
 * spoken key, repairing punctuation, dropping junk transcripts, spelling numbers, unwrapping
 * replies, trimming queries and ordering keys. Most of them work on their arguments alone. The
 * snippet test also builds platform services, because the replacements are read from the user
 * defaults.
 */
#include "commands/ParserService.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"
#include "tools/VocabularyReplacement.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    QString key;
    QString text;
    bool matches;
};

// Squeezing out the spaces lets "note one" find "noteone", but it also lets "cat" match inside
// "concatenate". A short key can therefore match in the middle of a longer word.
TEST(VoiceKeys, MatchByWordsPunctuationOrSquashedText) {
    const QList<KeyCase> cases{
        {"Hello, World!", "hello world", true},           // punctuation dropped on both sides
        {"check-in", "time for the check-in call", true}, // the hyphen goes too
        {"note one", "insert noteone please", true},      // only the squashed form finds it
        {"cat", "concatenate this", true},                // squashed: no word boundary
        {"note", "notes", true},                          // squashed again
        {"beta", "alpha beta gamma", true},               // a whole word inside
        {"", "", true},                                   // empty matches only empty
        {"", "some text", false},
        {", -", "some text", false},             // only punctuation is an empty key
        {"a*", "nothing like the key", false},   // the key is text, not a pattern
        {"c++", "write it in c++ please", true}, // and its metacharacters are literal
        {"two words", "two other words", false},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(ParserService::matchesVoiceKey(c.key, c.text), c.matches)
            << c.key.toStdString() << " in " << c.text.toStdString();
}

// A mark gets a space after it and none before it, and a full stop is added unless the text
// already ends a sentence. Numbers get no special treatment, so "3.14" becomes "3. 14.". Empty
// text stays empty and gets no full stop.
TEST(VoiceKeys, PunctuationRepairSpacesMarksAndEndsTheSentence) {
    const QList<std::pair<QString, QString>> cases{{"hello ,world", "hello, world."},
                                                   {"Wait...what", "Wait... what."},
                                                   {"Is it?", "Is it?"},
                                                   {"3.14", "3. 14."},
                                                   {"a  b   c", "a b c."},
                                                   {"", ""}};
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ParserService::normalizePunctuation(input), expected) << input.toStdString();
}

// The repetition test counts distinct words: six words with three distinct ones are dropped, five
// words with four are kept. The known closing phrase is matched whatever its case, outer spaces or
// final full stop, but an exclamation mark makes it count as real speech.
TEST(VoiceKeys, ArtefactsAndRepeatedWordsAreDropped) {
    const QList<std::pair<QString, bool>> cases{
        {"Thank you for watching.", true},
        {"  thank you for watching  ", true},
        {"Thank you for watching!", false},
        {"You know what I mean", false},
        {"go go go go go", true},           // five words, one distinct
        {"go go go go", false},             // four are too few
        {"a b a b c a", true},              // six words, three distinct
        {"a b c d a", false},               // four distinct
        {"and then the the the end", true}, // the phrase anywhere
        {"x y x y x y x y x y x", false},   // eleven words: only the phrase test applies
        {"one one one and more words than ten in this long sentence", true},
    };
    for (const auto& [text, dropped] : cases)
        EXPECT_EQ(ParserService::isArtefact(text), dropped) << text.toStdString();
}

// Tens and units are joined by a hyphen, hundreds by a space without "and", and a remainder of
// zero adds nothing. 1000 is past the range of words and comes back as digits.
TEST(VoiceKeys, NumbersInWords) {
    const QList<std::pair<int, QString>> cases{{0, "zero"},
                                               {7, "seven"},
                                               {13, "thirteen"},
                                               {20, "twenty"},
                                               {21, "twenty-one"},
                                               {100, "one hundred"},
                                               {105, "one hundred five"},
                                               {121, "one hundred twenty-one"},
                                               {999, "nine hundred ninety-nine"},
                                               {1000, "1000"}};
    for (const auto& [number, words] : cases)
        EXPECT_EQ(ParserService::numberToWords(number), words) << number;
}

// The opening fence counts only at the very start of the reply, and the closing one is removed
// independently of it. The last case is indented by two spaces, so it keeps its opening fence and
// loses only the closing one.
TEST(VoiceKeys, CodeFencesAreStrippedFromEditReplies) {
    const QString f = "```";
    const QList<std::pair<QString, QString>> cases{{f + "json\n{\"a\": 1}\n" + f, "{\"a\": 1}"},
                                                   {f, ""},
                                                   {f + "x" + f, "x"},
                                                   {"plain\ntext", "plain\ntext"},
                                                   {"  " + f + "\nkept\n" + f, "  " + f + "\nkept"}};
    for (const auto& [reply, expected] : cases)
        EXPECT_EQ(ParserService::stripCodeFences(reply), expected) << reply.toStdString();
}

// A query made only of fillers becomes empty, so callers must be ready for an empty result.
TEST(VoiceKeys, QueryFillersGoOnlyAsWholeWords) {
    const QList<std::pair<QString, QString>> cases{{"what is the capital of France", "capital of France"},
                                                   {"apple prices", "apple prices"},
                                                   {"an apple", "apple"},
                                                   {"please", ""},
                                                   {"tell me about the news", "news"}};
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(ParserService::removeFillers(query), expected) << query.toStdString();
}

TEST(VoiceKeys, LongestFirstKeepsTheOrderOfEqualLengths) {
    // The comma makes "tolva, edit" 11 characters against 10, so it moves ahead. "ab" and "cd" are
    // equally long and keep their given order.
    EXPECT_EQ(ParserService::longestFirst({"tolva edit", "tolva, edit", "ab", "cd", "abc"}),
              (QStringList{"tolva, edit", "tolva edit", "abc", "ab", "cd"}));
    EXPECT_EQ(ParserService::longestFirst(ParserService::createNoteKeys()).first(), "tolva, create, note");
}

TEST(VoiceKeys, SnippetsLongestFirstChainedLiteralAndCaseBlind) {
    TestServices services{AppServices::Layer::platform};
    UserDefaults& defaults = services.defaults();
    const auto snippets = [&](QList<std::pair<QString, QString>> pairs) {
        QList<VocabularyReplacement> list;
        for (const auto& [input, replacement] : pairs)
            list.append({.input = input, .replacement = replacement});
        VocabularyReplacement::saveAll(defaults, list);
    };
    // Applied in the stored order, "btw" would take the start of "btw2" and leave "by the way2".
    snippets({{"btw", "by the way"}, {"btw2", "second"}});
    EXPECT_EQ(ParserService::applyVocabularyReplacements("btw2 and btw", defaults), "second and by the way");
    // "$1" and the backslash must arrive as plain text, the input of blanks alone is skipped, and
    // the blanks around " hello " do not stop it from matching at the end of the text. "ACME Inc."
    // contains its own input again but is not replaced a second time.
    snippets({{"Acme", "ACME Inc."}, {"cat", "d$1\\g"}, {"   ", "never"}, {" hello ", " hi "}});
    EXPECT_EQ(ParserService::applyVocabularyReplacements("acme ACME concatenate hello", defaults),
              "ACME Inc. ACME Inc. cond$1\\genate hi");
    // Each snippet works on the result of the one before: "aa" becomes "b", and the shorter input
    // then turns that into "c".
    snippets({{"aa", "b"}, {"b", "c"}});
    EXPECT_EQ(ParserService::applyVocabularyReplacements("aa", defaults), "c");
    // A stored value that cannot be parsed counts as no snippets, so the text comes back
    // unchanged.
    defaults.setValue(VocabularyReplacement::storageKey, QByteArray("not json"));
    EXPECT_EQ(ParserService::applyVocabularyReplacements("aa", defaults), "aa");
}

} // namespace
