/*
 * Checks the text functions behind speaker transcripts and tidying up. On the speaker side, words
 * are dealt out to timed segments, merged into labelled turns, and the labels are read back out of
 * the finished text. On the TidyUp side, text is split into chunks, wrapped in prompts, sent to a
 * chosen provider's turn and joined again from the replies. The tests work on strings and lists
 * alone, and whole outputs are compared, so spacing and line breaks count as part of the result.
 */
#include "filetranscription/SpeakerTranscript.h"
#include "filetranscription/TidyUp.h"

#include <gtest/gtest.h>

namespace {

// Each segment gets a fresh random id, so no expected result may depend on it.
DiarizedSegment segment(const QString& speaker, double start, double end) {
    return {QUuid::createUuid(), speaker, start, end, {}};
}

TEST(SpeakerTranscript, TimestampsDropFractionsAndAddHoursFromOneHour) {
    // Fractions are cut off, not rounded: 3599.9 stays at 59:59 and does not become 1:00:00.
    // Minutes gain a leading zero once hours are shown.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"}, {5.9, "0:05"}, {65, "1:05"}, {3599.9, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(formatTimestamp(seconds), QString::fromLatin1(expected)) << seconds;
}

TEST(SpeakerTranscript, WordsAreSharedByDurationAndTurnsMergeBySpeaker) {
    struct Case {
        const char* name;
        QString text;
        QList<DiarizedSegment> segments;
        QString expected;
    };
    // A share is words * duration / total, rounded down but at least one word. With six words over
    // 3.1 s, the first segment gets 3.87, so three, the second 1.94, so one, and the last the
    // remaining two. In the one-word case the first share is 0.01, raised to one, which leaves
    // nothing for the second segment. Without segments, words or duration the text comes back
    // untouched, spaces included.
    const Case cases[] = {
        {"no segments", "a b", {}, "a b"},
        {"no words", "  ", {segment("Speaker 1", 0, 1)}, "  "},
        {"no duration", "a b", {segment("Speaker 1", 1, 1)}, "a b"},
        {"shares by duration, the last takes the rest",
         "one two three four five six",
         {segment("Speaker 1", 0, 2), segment("Speaker 2", 2, 3), segment("Speaker 1", 3, 3.1)},
         "[0:00] Speaker 1: one two three\n\n[0:02] Speaker 2: four\n\n[0:03] Speaker 1: five six"},
        {"one word, two segments: the first takes it and the walk stops",
         "hello",
         {segment("Speaker 1", 0, 0.1), segment("Speaker 2", 0.1, 10)},
         "[0:00] Speaker 1: hello"},
        {"same speaker twice is one turn from the first start",
         "a b c d",
         {segment("Speaker 2", 12, 14), segment("Speaker 2", 14, 16)},
         "[0:12] Speaker 2: a b c d"},
        {"unknown turns merge like any other",
         "a b c d",
         {segment("Unknown", 0, 1), segment("Unknown", 1, 2), segment("Speaker 1", 2, 4)},
         "[0:00] Unknown: a b\n\n[0:02] Speaker 1: c d"},
        {"a line break stays inside its word",
         "a\nb c",
         {segment("Speaker 1", 0, 1)},
         "[0:00] Speaker 1: a\nb c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildSpeakerTranscript(c.text, c.segments), c.expected) << c.name;
}

TEST(SpeakerTranscript, LabelsAreDistinctInOrderOfFirstAppearance) {
    EXPECT_EQ(extractSpeakerLabels("[0:00] Speaker 2: hi\n\n[0:03] Speaker 1: yes\n\n[0:05] Speaker 2: ok"),
              (QStringList{"Speaker 2", "Speaker 1"}));
    // The whole number belongs to the label, so "Speaker 12" is not taken for "Speaker 1" and both
    // are listed.
    EXPECT_EQ(extractSpeakerLabels("Speaker 12 and Speaker 1"), (QStringList{"Speaker 12", "Speaker 1"}));
    // Matching is case-sensitive and needs a number, so "Unknown" turns are not offered as labels.
    EXPECT_TRUE(extractSpeakerLabels("speaker 1, Unknown: Speaker x").isEmpty());
}

QString words(int count, const QString& word = "w") {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << word;
    return list.join(' ');
}

TEST(TidyUp, ChunksGatherWholeParagraphsUpToTheLimit) {
    // 1499 + 2 words would make 1501, so the second paragraph opens a new chunk; 1498 + 2 is
    // exactly 1500 and stays together, with the blank line between the paragraphs kept.
    EXPECT_EQ(TidyUp::chunkParagraphsByWords(words(1499) + "\n\n" + words(2), 1500).size(), 2);
    const QStringList exact = TidyUp::chunkParagraphsByWords(words(1498) + "\n\n" + words(2), 1500);
    ASSERT_EQ(exact.size(), 1);
    EXPECT_EQ(exact[0], words(1498) + "\n\n" + words(2));
    // A single paragraph over the limit is passed on whole, because chunks break between
    // paragraphs and not inside them.
    EXPECT_EQ(TidyUp::chunkParagraphsByWords(words(4000), 1500), QStringList{words(4000)});
    // Empty text still yields one chunk, an empty one, and not an empty list.
    EXPECT_EQ(TidyUp::chunkParagraphsByWords("", 1500), QStringList{""});
    // Only spaces separate words: a tab or line break inside a paragraph does not.
    EXPECT_EQ(TidyUp::chunkParagraphsByWords("a\tb\nc d\n\ne", 2), (QStringList{"a\tb\nc d", "e"}));
}

TEST(TidyUp, PromptsCarryTitleLinePartNoteAndNames) {
    // The expected prompt is put together from the pieces both forms share; the lines between base
    // and fix depend on whether the text has speakers.
    const QString base =
        "Format the following transcription. You MUST keep ALL content — do not remove, summarise, "
        "or shorten ANY sentences.\n\nCRITICAL RULES:\n- PRESERVE every single sentence and every "
        "piece of information. Do NOT delete or skip any content.\n- The output must be the SAME "
        "LENGTH or longer than the input. If your output is shorter, you have removed content.\n- "
        "Fix punctuation, capitalise properly, and break into natural sentences.\n";
    const QString fix =
        "- Fix obvious transcription errors (e.g. wrong homophones) but do not change meaning or "
        "remove words.\n";
    const QString closing = "\n\nDo NOT add commentary. Return ONLY the formatted transcription.\n";
    // A single part gets no "part 1 of 1" note, but it does ask for a title.
    EXPECT_EQ(TidyUp::prompt("hello", 1, 1, false, {}),
              base + "- Break into clear paragraphs at natural topic changes.\n" + fix +
                  "- Add a brief title on the FIRST line only." + closing +
                  "\n\nRaw transcription:\n\nhello");
    // A name of nothing but whitespace gives no line, while any other name is used as typed, its
    // outer spaces included.
    const QString names = TidyUp::speakerNameLines({{"Speaker 1", " Ann "}, {"Speaker 2", "  \t"}});
    EXPECT_EQ(names, "- Replace \"Speaker 1\" with \" Ann \"\n");
    EXPECT_EQ(
        TidyUp::prompt("[0:00] Speaker 1: hi", 2, 2, true, names),
        base +
            "- Keep the speaker labels and the order of speech exactly as they are.\n- Keep the "
            "timestamps in [M:SS] format at the start of each speaker turn.\n- Make each speaker turn a "
            "clear paragraph.\n" +
            fix + "- Do NOT add a title — this is a continuation.\n- Replace speaker names as follows:\n" +
            names + closing +
            "\nThis is part 2 of 2. Include ALL content from this part.\n\nRaw transcription:\n\n[0:00] "
            "Speaker 1: hi");
    // Speaker form without names: two empty lines between the title line and the closing.
    EXPECT_TRUE(TidyUp::prompt("x", 1, 2, true, {}).contains("only.\n\n\nDo NOT add commentary"));
    // The first of several parts carries both the title request and the part note; later parts are
    // told not to add a title.
    EXPECT_TRUE(TidyUp::prompt("x", 1, 2, true, {}).contains("\nThis is part 1 of 2."));
}

TEST(TidyUp, ProviderIsThePreferredUsableOneElseTheFirstUsableFallback) {
    // The list is copied into the returned lambda because the array behind an initializer_list
    // does not live past the call.
    const auto only = [](std::initializer_list<ProviderType> usable) {
        return [usable = QList<ProviderType>(usable)](ProviderType p) { return usable.contains(p); };
    };
    EXPECT_EQ(TidyUp::chooseProvider("", only({ProviderType::groq})),
              std::optional<ProviderType>(ProviderType::groq));
    EXPECT_EQ(TidyUp::chooseProvider("mistral", only({ProviderType::mistral, ProviderType::openAI})),
              std::optional<ProviderType>(ProviderType::mistral));
    // The preferred provider is not usable here, so the fallback order decides. The predicate only
    // answers yes or no, so custom winning over groq comes from chooseProvider's own order.
    EXPECT_EQ(TidyUp::chooseProvider("mistral", only({ProviderType::custom, ProviderType::groq})),
              std::optional<ProviderType>(ProviderType::custom));
    EXPECT_EQ(TidyUp::chooseProvider("nonsense", only({})), std::nullopt);
    // Replies are trimmed, blank ones are dropped, and the rest are joined by an empty line.
    EXPECT_EQ(TidyUp::joinReplies({" one \n", " \n\t", "two"}), "one\n\ntwo");
}

} // namespace
