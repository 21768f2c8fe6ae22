/*
 * Checks how the dictionary manager puts its prompt together and how long it keeps it. Stored
 * words, note keys and snippet inputs are added to nine fixed keys, without blanks and repeats,
 * and the result is cut to length and cached until a notification drops it. The fixture writes its
 * data directly and tells nobody, so a test that changes data after a first prompt must also post
 * a notification or change the notes through their own manager.
 */
#include "core/Graphemes.h"
#include "core/Notifications.h"
#include "notes/NotesManager.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "tools/DictionaryManager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

const QString mainKeys = "tolva insert note, tolva create note, tolva copy note, tolva create task, "
                         "tolva insert task, tolva filemap, tolva perplexity, tolva assistant, tolva edit";

class DictionaryPrompt : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::storage};

    QTemporaryDir dir;
    // Words and snippets come from this settings file, the notes from the database of services_.
    // The order of the members counts: defaults needs dir, and manager is built on defaults.
    UserDefaults defaults{dir.filePath("defaults.conf")};
    DictionaryManager manager{defaults,
                              [this] { return NotesManager::voiceKeysNewestFirst(services_.database()); }};

    // Goes straight to the table, so updated_at is the test's choice. No single quote may stand in
    // voiceKey, which is pasted into the SQL.
    void storeNote(const QString& voiceKey, double updatedAt) {
        SqlProbe probe(services_.database().db());
        // A second note in the same test finds the list there already, hence the IGNORE.
        ASSERT_TRUE(probe.exec("INSERT OR IGNORE INTO note_lists VALUES ('L', 'List', 0, 0)"));
        ASSERT_TRUE(probe.exec(QStringLiteral("INSERT INTO notes (id, list_id, voice_key, note_text, "
                                              "created_at, updated_at) VALUES ('%1', 'L', '%2', 't', 0, %3)")
                                   .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), voiceKey)
                                   .arg(updatedAt)));
    }

    void storeWords(const QStringList& words) {
        QJsonArray array;
        for (const QString& word : words)
            array.append(
                QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"word", word}});
        defaults.setValue("localDictionaryWords", QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
    // The replacement is the same for each snippet and must not turn up in a prompt, which takes
    // the inputs alone.
    void storeSnippets(const QStringList& inputs) {
        QJsonArray array;
        for (const QString& input : inputs)
            array.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {"input", input},
                                     {"replacement", "REPLACED"}});
        defaults.setValue("localVocabularyReplacements", QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
    // Observers are called on the main thread; a post from the main thread is delivered at once or queued.
    static void post(const QString& name, const QVariantMap& userInfo = {}) {
        NotificationCenter::shared().post(name, nullptr, userInfo);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(DictionaryPrompt, WithNothingStoredItIsTheMainKeysAlone) {
    EXPECT_EQ(manager.getCachedPrompt(), mainKeys);
}

TEST_F(DictionaryPrompt, TheNotesVoiceKeysComeFromTheNotesNewestFirst) {
    storeNote("groceries", 10);
    storeNote("  work plan ", 30);
    // The newest note has a blank key and is skipped; the others follow by time, 30, 20, 10,
    // without their outer spaces.
    storeNote("   ", 40);
    storeNote("standup", 20);
    EXPECT_EQ(manager.getNoteVoiceKeys(),
              (QStringList{"tolva insert note", "tolva create note", "tolva copy note",
                           "tolva insert note work plan", "tolva insert note standup",
                           "tolva insert note groceries"}));
    EXPECT_EQ(DictionaryManager(defaults).getNoteVoiceKeys().size(), 3) << "without the notes";
}

TEST_F(DictionaryPrompt, ANoteStoredChangedOrDeletedWhileRunningReachesTheNextPrompt) {
    NotesManager notes(services_.database(), defaults, Clock::system());
    const std::optional<NotesList> list = notes.listForNewNote();
    ASSERT_TRUE(list);
    // Fills the cache first; otherwise the next prompt would be a new build in any case and show
    // nothing about invalidation.
    EXPECT_EQ(manager.getCachedPrompt(), mainKeys);
    NoteItem note{.id = QUuid::createUuid(), .listId = list->id, .voiceKey = "groceries", .noteText = "milk"};
    // The store has already run when the lambda is entered, as its argument. A failed one gives a
    // text that matches no expected prompt.
    const auto promptAfter = [&](const NotesManager::Result<void>& stored) {
        QCoreApplication::processEvents();
        return stored ? manager.getCachedPrompt() : QStringLiteral("not stored");
    };
    EXPECT_EQ(promptAfter(notes.insertNote(note)), mainKeys + ", tolva insert note groceries");
    note.voiceKey = "shopping";
    EXPECT_EQ(promptAfter(notes.updateNoteContent(note)), mainKeys + ", tolva insert note shopping");
    EXPECT_EQ(promptAfter(notes.deleteNote(note.id)), mainKeys);
}

// The blank word goes, and "TOLVA EDIT" repeats a fixed key. Note keys come before snippets though
// stored later, and the snippet "kubernetes" repeats a word. "ok" stays while the longer "The" and
// "like" go, so length alone does not decide.
TEST_F(DictionaryPrompt, SourcesComeInOrderTrimmedAndDeduplicatedIgnoringCase) {
    storeWords({"  Kubernetes ", "kubectl\n", "   ", "TOLVA EDIT"});
    storeSnippets({"kubernetes", "a", "ok", "The", "like", " grafana "});
    storeNote("groceries", 1);
    storeNote("work", 2);

    EXPECT_EQ(manager.getCachedPrompt(), mainKeys + ", Kubernetes, kubectl, tolva insert note work, "
                                                    "tolva insert note groceries, ok, grafana");
}

TEST_F(DictionaryPrompt, BrokenStoredDataContributesNothing) {
    // Both values are valid JSON of the wrong shape: an object in place of the array, then an
    // array of numbers in place of objects.
    defaults.setValue("localDictionaryWords", QByteArray(R"({"word":"Kubernetes"})"));
    defaults.setValue("localVocabularyReplacements", QByteArray("[1,2]"));
    EXPECT_EQ(manager.getCachedPrompt(), mainKeys);
}

TEST_F(DictionaryPrompt, IsCutToTheFirstThousandUserPerceivedCharacters) {
    // The 150 words with their separators make 10*8 + 90*9 + 50*10 = 1390 characters, so the limit
    // is passed whatever the fixed keys add.
    QStringList words;
    for (int i = 0; i < 150; ++i)
        words << QStringLiteral("wörd%1🇩🇪").arg(i); // a flag is one character of two code points
    storeWords(words);
    const QString prompt = manager.getCachedPrompt();
    const QString full = mainKeys + ", " + words.join(", ");
    EXPECT_EQ(Graphemes::count(prompt), 1000);
    EXPECT_GT(prompt.size(), 1000); // more code units than characters: the cut counts characters
    EXPECT_EQ(prompt, Graphemes::left(full, 1000));
    EXPECT_TRUE(full.startsWith(prompt));
}

// Each round has two misses, the builds after post(name), and two hits, the stale reads between
// them; over four names that makes 8 of each.
TEST_F(DictionaryPrompt, TheCacheAnswersUntilEachInvalidatingNotification) {
    int round = 0;
    for (QLatin1String name : {Notifications::dictionaryChanged, Notifications::snippetsChanged,
                               Notifications::notesChanged, Notifications::activeTaskListChanged}) {
        SCOPED_TRACE(name.data());
        const QString before = QStringLiteral("before%1").arg(round);
        const QString after = QStringLiteral("after%1").arg(round++);
        storeWords({before});
        post(name);
        EXPECT_TRUE(manager.getCachedPrompt().contains(before));

        storeWords({after});
        const qint64 misses = manager.cacheMisses();
        EXPECT_TRUE(manager.getCachedPrompt().contains(before)); // stale until told
        post("SomethingElseChanged");
        EXPECT_TRUE(manager.getCachedPrompt().contains(before));
        EXPECT_EQ(manager.cacheMisses(), misses);

        post(name);
        EXPECT_TRUE(manager.getCachedPrompt().contains(after));
        EXPECT_EQ(manager.cacheMisses(), misses + 1);
    }
    EXPECT_EQ(manager.buildTimes().size(), manager.cacheMisses());
    EXPECT_EQ(manager.cacheHits(), 8);
}

TEST_F(DictionaryPrompt, WhisperPromptIsTheCachedPrompt) {
    storeWords({"Corvellan"});
    EXPECT_EQ(manager.getWhisperPrompt(), manager.getCachedPrompt());
    // Whichever of the two calls runs first builds the prompt, and the other takes it from the
    // cache, hence one miss.
    EXPECT_EQ(manager.cacheMisses(), 1);
}
