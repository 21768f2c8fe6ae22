/*
 * Checks two passes over transcript text: one drops filler words and capitalises sentences, the
 * other replaces near misses with the user's dictionary words. Table rows pair an input with the
 * exact output, punctuation and spaces included, and a parameterised test runs once per row.
 * Dictionary rows first write their words to a defaults file of their own, because the pass reads
 * them from there. Two further tests cover capitalisation alone and the loading of untidy or
 * mistyped dictionary data.
 */
#include "session/TranscriptCleanup.h"
#include "platform/UserDefaults.h"
#include "tools/DictionaryManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct CleanupCase {
    const char* input;
    const char* expected;
};

// GoogleTest finds this by argument type when it reports a row, so it has to stay in the namespace
// of the struct.
void PrintTo(const CleanupCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class FillerWords : public ::testing::TestWithParam<CleanupCase> {};

struct DictionaryCase {
    QStringList words;
    const char* input;
    const char* expected;
};

void PrintTo(const DictionaryCase& c, std::ostream* os) {
    *os << c.words.join('|').toStdString() << ": \"" << c.input << '"';
}

class DictionaryPass : public ::testing::TestWithParam<DictionaryCase> {
protected:
    // Declared before the defaults, whose file path is taken from it.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};

    // Replaces the whole stored list. The entries share one id, which is enough because loading
    // keeps words with equal ids apart.
    void storeWords(const QStringList& words) {
        QJsonArray array;
        for (const QString& word : words)
            array.append(QJsonObject{{"id", "5F1F6A4E-8C39-4B9B-9D53-0A1C51E1F0C2"}, {"word", word}});
        defaults.setValue("localDictionaryWords", QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
};

} // namespace

TEST_P(FillerWords, AreRemovedAndSentencesCapitalised) {
    // The rows are UTF-8 bytes; decoding them keeps letters such as é whole, so they can be
    // capitalised.
    EXPECT_EQ(filterFillerWords(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Transcripts, FillerWords,
    ::testing::Values(CleanupCase{"Um, I think, like, we should", "I think, we should"},
                      CleanupCase{"like I said", "I said"}, CleanupCase{"so like we went", "So we went"},
                      CleanupCase{"I like pizza", "I like pizza"},
                      CleanupCase{"I mean, that's it", "That's it"}, CleanupCase{"hmm", ""},
                      CleanupCase{"this is done. it works!  yes", "This is done. It works! Yes"},
                      CleanupCase{"umm, the umbrella is, you know, basically red", "The umbrella is, red"},
                      CleanupCase{"well like it was sort of fine? ok", "Well it was fine? Ok"},
                      CleanupCase{"   ", ""}, CleanupCase{"érable. über alles", "Érable. Über alles"}));

TEST(SentenceCapitals, FollowOnlyASentenceEndAndWhitespace) {
    EXPECT_EQ(capitalizeAfterSentenceEnd(""), "");
    // The b after "a." stays small because no whitespace precedes it, while the line break before
    // "D" counts as whitespace.
    EXPECT_EQ(capitalizeAfterSentenceEnd("a.b. c!\nd?e"), "A.b. C!\nD?e");
}

TEST_P(DictionaryPass, WritesNearMissesInTheirDictionaryForm) {
    storeWords(GetParam().words);
    EXPECT_EQ(DictionaryManager::applyDictionaryWords(QString::fromUtf8(GetParam().input), defaults),
              QString::fromUtf8(GetParam().expected));
}

// Matching ignores case and spaces between words: "open a i" joins to "openai". One changed letter
// is close enough, so even the ordinary word "get" becomes "git", whereas "go" is two edits away.
// The two-letter "ai" is left alone, even in its case. Punctuation after a replaced word is kept.
INSTANTIATE_TEST_SUITE_P(
    Transcripts, DictionaryPass,
    ::testing::Values(DictionaryCase{{"Kubernetes"}, "deploy to cubernetes now", "deploy to Kubernetes now"},
                      DictionaryCase{{"Kubernetes"}, "kubernetis, and", "Kubernetes, and"},
                      DictionaryCase{{"git"}, "get it", "git it"},
                      DictionaryCase{{"git"}, "go there", "go there"},
                      DictionaryCase{{"AI"}, "ai is ay", "ai is ay"},
                      DictionaryCase{{"MacBook Pro"}, "my mac book pro is", "my MacBook Pro is"},
                      DictionaryCase{{"MacBook Pro"}, "my macbook is", "my MacBook Pro is"},
                      DictionaryCase{{"OpenAI"}, "open a i", "OpenAI"},
                      // A hyphen splits words, so the parts are compared one by one.
                      DictionaryCase{{"email"}, "e-mail me", "e-email me"},
                      // Length differences beyond the limit and far edits stay as they are.
                      DictionaryCase{{"Kubernetes"}, "cube is", "cube is"},
                      DictionaryCase{{"Postgres"}, "post grass and postgrey", "post grass and Postgres"},
                      // Each word works on the output of the one before.
                      DictionaryCase{
                          {"Grafana", "Prometheus"}, "grafanna and promethius", "Grafana and Prometheus"},
                      DictionaryCase{{}, "  keep  spaces  ", "  keep  spaces  "}));

TEST_F(DictionaryPass, LoadsTrimmedWordsAndNothingFromBrokenData) {
    storeWords({" Kubernetes\n", "", "git"});
    EXPECT_EQ(DictionaryManager::loadDictionaryWords(defaults), (QStringList{"Kubernetes", "git"}));
    // Well-formed JSON whose word is a number, not a string: the entry is skipped.
    defaults.setValue("localDictionaryWords", QByteArray("[{\"word\": 5}]"));
    EXPECT_TRUE(DictionaryManager::loadDictionaryWords(defaults).isEmpty());
    // With "git" still listed this would give "git it", so the unchanged text shows that no word
    // was applied.
    EXPECT_EQ(DictionaryManager::applyDictionaryWords("get it", defaults), "get it");
}
