/*
 * Checks the value types that are written to storage: how a transcription counts its words, how
 * records and enums turn into JSON or raw strings and back, and how word and snippet lists are
 * kept in the user defaults. Most checks go out and back and then compare with equality, so they
 * are only as strong as the types' comparison operators; single fields are changed to show that
 * these notice. The rest feed in damaged input and expect an empty optional or an empty list
 * instead of a partly filled value.
 */
#include "history/LocalTranscription.h"
#include "models/WhisperModel.h"
#include "platform/UserDefaults.h"
#include "storage/LocalStorageConfiguration.h"
#include "tools/DictionaryWord.h"
#include "tools/VocabularyReplacement.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct WordCase {
    // UTF-16 text ending in a null character, so a row of the table cannot contain a null in the
    // middle.
    const char16_t* text;
    int words;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// WordCase. With it a failing case shows its text instead of raw bytes.
void PrintTo(const WordCase& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class WordCount : public ::testing::TestWithParam<WordCase> {};

// A word is a run of characters between white space, and runs of white space leave no empty words:
// "   hello    world  \n" gives 2. Punctuation does not split, so "hello,world" is 1 while "hello,
// world" is 2.
const WordCase wordCases[] = {
    {u"", 0},
    {u" \t\n\r  \n", 0},
    {u"   hello    world  \n", 2},
    {u"a\u00A0b", 2},                // no-break space
    {u"one\u2028two\u2029three", 3}, // line and paragraph separators
    {u"x\u0085y\u000Bz\u000Cw", 4},
    {u"\u3000wide\u3000space", 2},
    {u"hello, world", 2},
    {u"hello,world", 1},
    {u"well-known and/or", 2},
    {u"zero\u200Bwidth", 1}, // a zero-width space is not white space
};

// Fills the record except for applicationContext, so that one record covers both present and
// absent optionals. Each call makes a new id, so two calls give unequal records; copy one to
// compare variants. The designated initialisers have to follow the order in which the fields are
// declared.
LocalTranscription fullRecord() {
    const QDateTime created(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC);
    return {.id = QUuid::createUuid(),
            .text = "Hello world",
            .audioFileURL = QUrl::fromLocalFile("/home/someone/.corvellan/recordings/A/audio.wav"),
            .duration = 2.25,
            .language = "en",
            .modelUsed = "Remote API",
            .createdAt = created,
            .updatedAt = created.addSecs(5),
            .enhancementPrompt = "Tidy",
            .enhancedText = "Hello, world.",
            .applicationContext = std::nullopt,
            .websiteContext = "example.com",
            .tags = {"a", "b"},
            .isFavorite = true,
            .source = TranscriptionSource::local};
}

} // namespace

TEST_P(WordCount, CountsPiecesBetweenWhiteSpace) {
    const WordCase& c = GetParam();
    LocalTranscription record;
    record.text = QString::fromUtf16(c.text);
    EXPECT_EQ(record.wordCount(), c.words);
}

// Runs the parameterised test once for each row of the table; a new row needs no other change.
INSTANTIATE_TEST_SUITE_P(Table, WordCount, ::testing::ValuesIn(wordCases));

TEST(HistoryRecord, EqualityCoversEveryFieldAndJsonRoundTrips) {
    const LocalTranscription record = fullRecord();
    LocalTranscription later = record;
    // The id and all other fields stay equal, so a comparison by id alone would fail here.
    later.updatedAt = later.updatedAt.addSecs(1);
    EXPECT_NE(record, later);

    const QJsonObject json = record.toJson();
    EXPECT_FALSE(json.contains("applicationContext")); // absent optionals are left out
    EXPECT_EQ(json["source"], "local");
    // fromJson gives an optional, and an empty one never equals a record, so this also proves that
    // parsing succeeded.
    EXPECT_EQ(LocalTranscription::fromJson(json), record);

    QJsonObject withNull = json;
    // For an optional field an explicit null means the same as a missing key.
    withNull["enhancedText"] = QJsonValue::Null;
    EXPECT_EQ(LocalTranscription::fromJson(withNull)->enhancedText, std::nullopt);
    QJsonObject badSource = json;
    // Raw values are case-sensitive, and an unknown source rejects the whole record instead of
    // falling back to a default.
    badSource["source"] = "LOCAL";
    EXPECT_EQ(LocalTranscription::fromJson(badSource), std::nullopt);
    QJsonObject missingText = json;
    // Unlike the optional fields, the text is required, so its absence rejects the record.
    missingText.remove("text");
    EXPECT_EQ(LocalTranscription::fromJson(missingText), std::nullopt);

    EXPECT_EQ(fromRawValue<TranscriptionSource>(QStringLiteral("LOCAL")), std::nullopt);
    EXPECT_EQ(fromRawValue<TranscriptionSource>(QStringLiteral("remote")), TranscriptionSource::remote);
}

TEST(SpeechModelRecord, RawValuesPerformanceJsonAndEquality) {
    // Two types sharing one raw string would fail here, since the way back can yield only one of
    // them.
    for (WhisperModelType type : allCases<WhisperModelType>())
        EXPECT_EQ(fromRawValue<WhisperModelType>(toRawValue(type)), type);
    // The stored string has a hyphen that the enumerator's name lacks, so "large-v2" is known and
    // "largev2" is not.
    EXPECT_EQ(fromRawValue<WhisperModelType>(QStringLiteral("large-v2")), WhisperModelType::largeV2);
    EXPECT_EQ(fromRawValue<WhisperModelType>(QStringLiteral("largev2")), std::nullopt);
    EXPECT_EQ(fromRawValue<WhisperModelType>(QStringLiteral("Tiny")), std::nullopt);
    EXPECT_EQ(fromRawValue<UnifiedModelArchitecture>(QStringLiteral("qwenASR")),
              UnifiedModelArchitecture::qwenASR);

    const ModelPerformance performance{1.0, 0.9, 0, true};
    const QJsonObject json = performance.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order
    // toJson inserts them in.
    EXPECT_EQ(json.keys(), (QStringList{"accuracy", "memoryUsage", "speed", "supportsCoreML"}));
    EXPECT_EQ(ModelPerformance::fromJson(json), performance);
    QJsonObject incomplete = json;
    // A missing number makes the whole value unreadable; it is not taken as 0.
    incomplete.remove("memoryUsage");
    EXPECT_EQ(ModelPerformance::fromJson(incomplete), std::nullopt);

    const WhisperModel model{.id = QUuid::createUuid(),
                             .name = "Small Q5 (Multilingual)",
                             .fileName = "ggml-small-q5_1.bin",
                             .size = 190085487,
                             .downloadURL = "https://example.invalid/ggml-small-q5_1.bin",
                             .language = "multilingual",
                             .modelType = WhisperModelType::small,
                             .performance = performance,
                             .supportedLanguages = {"en", "de"},
                             .architecture = UnifiedModelArchitecture::parakeet};
    const QJsonObject modelJson = model.toJson();
    // The model above sets no local path, and an unset path leaves no key behind.
    EXPECT_FALSE(modelJson.contains("localPath"));
    EXPECT_EQ(modelJson["modelType"], "small");
    EXPECT_EQ(modelJson["architecture"], "parakeet");
    EXPECT_EQ(WhisperModel::fromJson(modelJson), model);
    WhisperModel progressed = model;
    // Download progress takes part in equality, so a model halfway through a download differs from
    // its earlier copy.
    progressed.downloadProgress = 0.5;
    EXPECT_NE(progressed, model);

    const LocalStorageConfiguration configuration = LocalStorageConfiguration::defaults();
    EXPECT_EQ(configuration.recordingsDirectory.toLocalFile(),
              QDir::home().filePath(".corvellan/recordings"));
    EXPECT_EQ(configuration.modelsDirectory.toLocalFile(), QDir::home().filePath(".corvellan/models"));
    EXPECT_EQ(configuration.maxRecordingAge, 2592000.0);
    EXPECT_TRUE(configuration.autoCleanup && configuration.saveAudioFiles);
    EXPECT_EQ(LocalStorageConfiguration::fromJson(configuration.toJson()), configuration);
}

TEST(StoredLists, WordsAndSnippetsAreOneCompactJsonArrayReadAllOrNothing) {
    UserDefaults defaults(QDir::home().filePath("lists.conf"));
    EXPECT_TRUE(DictionaryWord::loadAll(defaults).isEmpty());

    const QList<DictionaryWord> words{{.word = "Corvellan"}, {.word = "a/b"}};
    DictionaryWord::saveAll(defaults, words);
    EXPECT_EQ(DictionaryWord::loadAll(defaults), words);
    // Parses the stored bytes directly, so the format is checked without relying on loadAll, which
    // could share a mistake with saveAll.
    const QJsonArray stored = QJsonDocument::fromJson(defaults.dataValue("localDictionaryWords")).array();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toObject().keys(), (QStringList{"id", "word"}));
    EXPECT_EQ(stored[0]["id"].toString(), words[0].id.toString(QUuid::WithoutBraces).toUpper());

    // A lower-case identifier reads as the same UUID and is written back in upper case.
    const QUuid id = QUuid::createUuid();
    const QString lower = id.toString(QUuid::WithoutBraces).toLower();
    defaults.setValue(
        "localVocabularyReplacements",
        QByteArray(R"([{"id":")" + lower.toUtf8() + R"(","input":"brb","replacement":"be right back"}])"));
    const QList<VocabularyReplacement> snippets = VocabularyReplacement::loadAll(defaults);
    ASSERT_EQ(snippets.size(), 1);
    // QUuid compares the value and not its spelling, so the lower-case text still matches.
    EXPECT_EQ(snippets[0].id, id);
    VocabularyReplacement::saveAll(defaults, snippets);
    EXPECT_TRUE(defaults.dataValue("localVocabularyReplacements").contains(lower.toUpper().toUtf8()));

    // Four inputs that all load as an empty list: an entry without its replacement, an object in
    // place of the array, an empty array, and text that is not JSON.
    for (const QByteArray& bad : {QByteArray(R"([{"id":")" + lower.toUtf8() + R"(","input":"brb"}])"),
                                  QByteArray(R"({"id":"x"})"), QByteArray("[]"), QByteArray("garbage")}) {
        defaults.setValue("localVocabularyReplacements", bad);
        EXPECT_TRUE(VocabularyReplacement::loadAll(defaults).isEmpty()) << bad.constData();
    }
    // An identifier that is none is the user's entry all the same, with a new one.
    defaults.setValue("localVocabularyReplacements",
                      QByteArray(R"([{"id":"nope","input":"a","replacement":"b"}])"));
    // Only the identifier is replaced: the entry stays in the list with its input intact and a
    // fresh, non-null id.
    const QList<VocabularyReplacement> renamed = VocabularyReplacement::loadAll(defaults);
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_FALSE(renamed[0].id.isNull());
    EXPECT_EQ(renamed[0].input, "a");
}
