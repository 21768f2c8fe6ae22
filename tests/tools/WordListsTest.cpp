/*
 * Takes dictionary words and snippets along their whole path: text put into a view model, the
 * shared list, the JSON in the preferences, and back out to the editors, the prompt and the pass
 * that corrects dictated text. View models and views work on a list they are given, so two editors
 * of one list see the same entries. Changes are checked in the list and in the stored value. A
 * test that writes the stored value past a list then reloads it, posts the change or reads through
 * a new object, and posted notifications need settle() before they are counted.
 */
#include "core/Notifications.h"
#include "core/StoredJsonList.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/Mutations.h"
#include "support/NotificationRecorder.h"
#include "support/TestServices.h"
#include "tools/DictionaryManager.h"
#include "tools/WordListModels.h"
#include "tools/WordListViews.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A well-formed UUID for the hand-written JSON, used for entries whose id is meant to be valid.
const QByteArray goodId = "5F1F6A4E-8C39-4B9B-9D53-0A1C51E1F0C2";

class WordListEditors : public ::testing::Test {
protected:
    // Construction order matters: defaults takes its path from dir, both lists are made from
    // defaults, and the references at the end need the pointers filled.
    TestServices services_{AppServices::Layer::platform};
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};
    NotificationRecorder posts;

    std::unique_ptr<DictionaryList> wordList = WordLists::makeDictionary(defaults);
    std::unique_ptr<SnippetList> snippetList = WordLists::makeSnippets(defaults);
    // References for shorter calls; the pointers above keep ownership and must not be reset while
    // a test uses these.
    DictionaryList& words = *wordList;
    SnippetList& snippets = *snippetList;

    // Decodes the preferences afresh instead of asking the list, so a change that stayed in memory
    // without being saved shows up as a difference.
    QStringList storedWords() const {
        QStringList result;
        for (const DictionaryWord& w :
             StoredJsonList::read<DictionaryWord>(defaults, DictionaryWord::storageKey))
            result << w.word;
        return result;
    }
    // Runs the queued events once, so that posted notifications are delivered before a test looks
    // at their effect.
    static void settle() { QCoreApplication::processEvents(); }
};

QStringList wordsOf(const QList<DictionaryWord>& list) {
    QStringList result;
    for (const DictionaryWord& w : list)
        result << w.word;
    return result;
}

// Joins both fields so that one comparison covers them; an entry with an empty replacement reads
// "addr=".
QStringList inputsOf(const QList<VocabularyReplacement>& list) {
    QStringList result;
    for (const VocabularyReplacement& s : list)
        result << s.input + "=" + s.replacement;
    return result;
}

TEST_F(WordListEditors, AddingTrimsRefusesBlanksSilentlyKeepsDuplicatesAndPostsOncePerSave) {
    DictionaryViewModel dictionary(words);
    VocabularyReplacementsViewModel snippetModel(snippets);
    struct Case {
        QString input, replacement;
        QString stored; // empty: refused
    };
    // API, api and API stay three entries: neither case nor repetition merges them, and they keep
    // the order in which they were added.
    const QList<Case> cases = {
        {"  Kubernetes \n", {}, "Kubernetes"},
        {" \n\t ", "x", {}},
        {"", "x", {}},
        {"API", {}, "API"},
        {"api", {}, "api"},
        {"API", {}, "API"},
    };
    QStringList expectedWords, expectedSnippets;
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of 1 below belongs to this save alone.
        posts.clear();
        dictionary.input = c.input;
        dictionary.addOrUpdateEntry();
        snippetModel.input = c.input;
        snippetModel.replacement = " 12 Main Street ";
        snippetModel.addOrUpdateEntry();
        // A refused input stays in its field exactly as typed, blanks included, and the
        // replacement with it; an accepted one empties the fields.
        if (c.stored.isEmpty()) {
            EXPECT_EQ(dictionary.input, c.input);
            EXPECT_EQ(snippetModel.input, c.input);
            EXPECT_EQ(snippetModel.replacement, " 12 Main Street ");
            EXPECT_TRUE(posts.all().isEmpty());
            continue;
        }
        expectedWords << c.stored;
        // Both snippet fields are trimmed, so " 12 Main Street " is stored without its outer
        // spaces.
        expectedSnippets << c.stored + "=12 Main Street";
        EXPECT_TRUE(dictionary.input.isEmpty());
        EXPECT_TRUE(snippetModel.input.isEmpty() && snippetModel.replacement.isEmpty());
        // Counted after the queued events have run, so a second post for the same save would show
        // up as 2.
        settle();
        EXPECT_EQ(posts.count(Notifications::dictionaryChanged), 1);
        EXPECT_EQ(posts.count(Notifications::snippetsChanged), 1);
    }
    EXPECT_EQ(wordsOf(dictionary.entries()), expectedWords);
    EXPECT_EQ(storedWords(), expectedWords);
    EXPECT_EQ(inputsOf(snippetModel.entries()), expectedSnippets);
    EXPECT_EQ(inputsOf(VocabularyReplacement::loadAll(defaults)), expectedSnippets);
    // Indexes 1 and 3 are the two API entries, since Kubernetes is 0, api is 2 and the blanks took
    // no place. Their ids must differ, or the removal below could not tell them apart.
    EXPECT_NE(dictionary.entries().at(1).id, dictionary.entries().at(3).id);

    // Delete goes by id: of two entries with the same text only the one deleted goes.
    dictionary.remove(dictionary.entries().at(3));
    EXPECT_EQ(wordsOf(dictionary.entries()), (QStringList{"Kubernetes", "API", "api"}));
    EXPECT_EQ(storedWords(), (QStringList{"Kubernetes", "API", "api"}));
}

TEST_F(WordListEditors, SearchIsCaseInsensitiveContainmentOfTheRawTextOverBothSnippetFields) {
    DictionaryViewModel dictionary(words);
    for (const QString& w : QStringList{"Kubernetes", "kubectl", "Postgres"}) {
        dictionary.input = w;
        dictionary.addOrUpdateEntry();
    }
    VocabularyReplacementsViewModel snippetModel(snippets);
    for (const auto& [in, out] :
         {std::pair{"addr", "12 Main Street"}, {"dash dash", "--"}, {"phone", "555 0100"}}) {
        snippetModel.input = in;
        snippetModel.replacement = out;
        snippetModel.addOrUpdateEntry();
    }
    // The search text is not trimmed: a single space finds no word, but it finds "dash dash" by
    // its input and the other two snippets by their replacements. An empty search shows
    // everything. "MAIN" and "0" match in a replacement, "DASH" in an input.
    const QList<std::tuple<QString, QStringList, QStringList>> searches = {
        {"KUBE", {"Kubernetes", "kubectl"}, {}},
        {" ", {}, {"addr=12 Main Street", "dash dash=--", "phone=555 0100"}},
        {"",
         {"Kubernetes", "kubectl", "Postgres"},
         {"addr=12 Main Street", "dash dash=--", "phone=555 0100"}},
        {"MAIN", {}, {"addr=12 Main Street"}},
        {"DASH", {}, {"dash dash=--"}},
        {"0", {}, {"phone=555 0100"}},
    };
    for (const auto& [search, expectedWords, expectedSnippets] : searches) {
        dictionary.searchText = search;
        snippetModel.searchText = search;
        EXPECT_EQ(wordsOf(dictionary.filteredEntries()), expectedWords) << search.toStdString();
        EXPECT_EQ(inputsOf(snippetModel.filteredEntries()), expectedSnippets) << search.toStdString();
    }
}

TEST_F(WordListEditors, ABadElementIsSkippedAndTheRawValueIsKeptAsideBeforeTheFirstSave) {
    // Five elements: two entries sharing one valid id, one without an id, one whose id is not a
    // UUID, and the number 7. Only the 7 cannot become an entry, which is why the list reports
    // unreadable parts although four words are shown.
    const QByteArray stored = "[{\"id\":\"" + goodId +
                              "\",\"word\":\"Kubernetes\"},{\"word\":\"NoId\"},"
                              "{\"id\":\"bad\",\"word\":\"x\"},7,{\"id\":\"" +
                              goodId + "\",\"word\":\"Grafana\"}]";
    defaults.setValue(DictionaryWord::storageKey, stored);
    // The fixture's list was made before this value was written, so the test makes one of its own
    // that reads it on creation.
    const auto owned = WordLists::makeDictionary(defaults);
    DictionaryList& list = *owned;
    // An entry without an id, or with one that is not an id, gets one: it is shown, and applied.
    EXPECT_EQ(wordsOf(list.entries()), (QStringList{"Kubernetes", "NoId", "x", "Grafana"}));
    EXPECT_TRUE(list.hasUnreadableEntries());
    EXPECT_FALSE(defaults.contains("localDictionaryWords_unreadable")); // nothing written on reading

    // The prompt and the output pass no longer drop the whole list for one bad element.
    DictionaryManager manager(defaults);
    const QStringList promptWords = manager.getDictionaryWords();
    EXPECT_TRUE(promptWords.contains("Kubernetes") && promptWords.contains("Grafana"));
    EXPECT_TRUE(promptWords.contains("NoId") && promptWords.contains("x")); // as the editor shows them
    EXPECT_TRUE(manager.getCachedPrompt().contains("Grafana"));

    // Builds a new view at each call, so the notice reflects the list as it is now.
    // isVisibleTo(&view) tells whether the label would show along with the view; isVisible() would
    // be false because the view itself is not shown.
    const auto noticeShown = [&](const QString& text) {
        DictionaryView view(nullptr, list);
        const auto labels = view.findChildren<QLabel*>();
        return std::ranges::any_of(labels,
                                   [&](QLabel* l) { return l->text() == text && l->isVisibleTo(&view); });
    };
    EXPECT_TRUE(
        noticeShown("Some saved entries could not be read; they will be kept aside at the next change."));

    // Returns the raw bytes under each key in the order of keptAside(), so a copy that was parsed
    // and written again would not compare equal.
    const auto keptCopies = [&] {
        QStringList copies;
        for (const QString& key : list.keptAside())
            copies << QString::fromUtf8(defaults.dataValue(key));
        return copies;
    };
    DictionaryViewModel model(list);
    model.input = "Postgres";
    // The first change after reading: the raw value has to be copied aside before the readable
    // entries replace it, or the element that could not be read would be lost.
    model.addOrUpdateEntry();
    ASSERT_EQ(list.keptAside().size(), 1);
    EXPECT_TRUE(list.keptAside().first().startsWith("localDictionaryWords_unreadable_20"));
    // The copy equals the original bytes, the 7 included, while the stored list now holds the four
    // readable words and the new one.
    EXPECT_EQ(keptCopies(), QStringList{QString::fromUtf8(stored)});
    EXPECT_EQ(storedWords(), (QStringList{"Kubernetes", "NoId", "x", "Grafana", "Postgres"}));
    EXPECT_TRUE(list.hasUnreadableEntries()); // the screen keeps telling what happened

    // A second bad value goes under a key of its own, also within the same second.
    defaults.setValue(DictionaryWord::storageKey, QByteArray("not json"));
    list.reload();
    // A value that is not JSON yields no entries, so the next save stores Loki alone. The bad
    // bytes become a second copy and the first must survive next to it.
    EXPECT_TRUE(list.entries().isEmpty());
    model.input = "Loki";
    model.addOrUpdateEntry();
    EXPECT_EQ(keptCopies(), (QStringList{QString::fromUtf8(stored), "not json"}));
    EXPECT_EQ(storedWords(), QStringList{"Loki"});

    // The screen names where they went.
    EXPECT_TRUE(
        noticeShown(QString("Some saved entries could not be read; they were kept aside under %1 in %2.")
                        .arg(list.keptAside().join(", "), defaults.filePath())));
}

// What an editor shows is what the dictionary pass applies and the prompt names, and nothing else.
TEST_F(WordListEditors, TheDictionaryPassThePromptAndTheEditorsAgreeOnOddEntries) {
    // Each element is judged by itself: a missing or null id or an additional member does no harm,
    // and an entry whose word is not a string is dropped without its neighbours. A stored object
    // in place of the array gives nothing.
    const struct {
        const char* name;
        QByteArray stored;
        QStringList shown; // trimmed, as applied
    } wordCases[] = {
        {"a null id", R"([{"id":null,"word":"Kubernetes"}])", {"Kubernetes"}},
        {"no id", R"([{"word":"Kubernetes"}])", {"Kubernetes"}},
        {"a member of another type",
         R"([{"id":")" + goodId + R"(","word":"Kubernetes","uses":3}])",
         {"Kubernetes"}},
        {"padded", R"([{"word":"  Kubernetes \n"}])", {"Kubernetes"}},
        {"a word that is no string", R"([{"word":5},{"word":"Kubernetes"}])", {"Kubernetes"}},
        {"no word", R"([{"id":")" + goodId + R"("}])", {}},
        {"no objects", R"([7,"Kubernetes",null])", {}},
        {"no array", R"({"word":"Kubernetes"})", {}},
    };
    for (const auto& c : wordCases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(DictionaryWord::storageKey, c.stored);
        words.reload();
        // An entry may still carry its stored padding, as in the "padded" case, so the words are
        // trimmed before they are compared with what is applied.
        QStringList shown;
        for (const QString& word : wordsOf(words.entries()))
            shown << WordLists::trimmed(word);
        EXPECT_EQ(shown, c.shown);
        // A new manager for each case, so that nothing one of them cached earlier can answer for
        // the value just stored.
        EXPECT_EQ(DictionaryManager(defaults).getDictionaryWords(), c.shown);
        // "cubernetes" is close enough to Kubernetes to be corrected, so the output shows whether
        // the word was applied; with no readable word the text comes back unchanged.
        EXPECT_EQ(DictionaryManager::applyDictionaryWords("deploy to cubernetes", defaults),
                  c.shown.isEmpty() ? "deploy to cubernetes" : "deploy to Kubernetes");
    }

    // A snippet needs both members: without an input or a replacement it is neither shown nor
    // named in the prompt. That concerns a missing member; an empty replacement can be saved, as
    // "addr=" is in a later test.
    const struct {
        const char* name;
        QByteArray stored;
        QStringList shown;    // input=replacement
        QStringList keywords; // in the prompt
    } snippetCases[] = {
        {"no replacement", R"([{"input":"ms"}])", {}, {}},
        {"no input", R"([{"replacement":"Microsoft"}])", {}, {}},
        {"a null id",
         R"([{"id":null,"input":"kube","replacement":"Kubernetes"}])",
         {"kube=Kubernetes"},
         {"kube"}},
        {"a member of another type",
         R"([{"input":"kube","replacement":"Kubernetes","n":1}])",
         {"kube=Kubernetes"},
         {"kube"}},
    };
    for (const auto& c : snippetCases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(VocabularyReplacement::storageKey, c.stored);
        snippets.reload();
        EXPECT_EQ(inputsOf(snippets.entries()), c.shown);
        // The keywords are the inputs alone: "kube" is listed, its replacement is not.
        EXPECT_EQ(DictionaryManager(defaults).getSnippetKeywords(), c.keywords);
    }
}

TEST_F(WordListEditors, MutatedStoredListsKeepEveryReadableEntryAndReportTheRest) {
    // One entry has an id and the other has none, so the mutations start from both kinds of
    // readable entry.
    const QByteArray valid = "[{\"id\":\"" + goodId + "\",\"word\":\"Kubernetes\"},{\"word\":\"Grafana\"}]";
    for (const QByteArray& variant : Mutations::of(valid, 600, 20261219)) {
        if (variant.isEmpty())
            continue; // nothing stored
        const auto decoded = StoredJsonList::decodeWithReport<DictionaryWord>(variant);
        // Qt's own parser supplies the reference, since the outcome of each mutation is not
        // written down. If an array has two elements and one is read, 1 differs from 2 and a
        // report is required. Text that is not an array counts as 0 elements and has to be
        // reported in any case.
        const QJsonDocument parsed = QJsonDocument::fromJson(variant);
        // Every entry read is one the editor and the dictionary pass both see; anything else is reported.
        const qsizetype elements = parsed.isArray() ? parsed.array().size() : 0;
        ASSERT_LE(decoded.list.size(), elements) << variant.constData();
        ASSERT_EQ(decoded.hadUnreadableParts, decoded.list.size() != elements || !parsed.isArray())
            << variant.constData();
        defaults.setValue(DictionaryWord::storageKey, variant);
        QStringList shown;
        for (const QString& word : wordsOf(decoded.list)) {
            // A word that is blank after trimming counts as read but is not applied, so it is left
            // out of what the dictionary pass should load.
            if (const QString trimmed = word.trimmed(); !trimmed.isEmpty())
                shown << trimmed;
        }
        ASSERT_EQ(DictionaryManager::loadDictionaryWords(defaults), shown) << variant.constData();
    }
}

TEST_F(WordListEditors, TwoEditorsOfOneListNeverLoseEachOthersChangesAndAnotherWriterIsPickedUp) {
    // Both models work on the same list object. The first removes Kubernetes after the second has
    // added Grafana, and Grafana must survive. If each model saved a copy of its own, the later
    // save would undo the other's change.
    DictionaryViewModel settingsPage(words);
    DictionaryViewModel toolsTab(words);
    settingsPage.input = "Kubernetes";
    settingsPage.addOrUpdateEntry();
    toolsTab.input = "Grafana";
    toolsTab.addOrUpdateEntry();
    settingsPage.remove(settingsPage.entries().first());
    EXPECT_EQ(storedWords(), QStringList{"Grafana"});
    EXPECT_EQ(wordsOf(toolsTab.entries()), QStringList{"Grafana"});

    // Another writer (the demo data) appends and posts.
    QList<VocabularyReplacement> appended = VocabularyReplacement::loadAll(defaults);
    // This goes into the preferences without passing through the list; the post and settle()
    // afterwards are what make the list take it up.
    appended << VocabularyReplacement{.input = "period", .replacement = "."};
    VocabularyReplacement::saveAll(defaults, appended);
    NotificationCenter::shared().post(Notifications::snippetsChanged);
    settle();
    VocabularyReplacementsViewModel snippetModel(snippets);
    EXPECT_EQ(inputsOf(snippetModel.entries()), QStringList{"period=."});
    // Adding saves the whole list, so if it still held its earlier, empty state, this would write
    // "addr=" alone and lose "period=.". The replacement is left empty on purpose: only a blank
    // input is refused.
    snippetModel.input = "addr";
    snippetModel.addOrUpdateEntry();
    EXPECT_EQ(inputsOf(VocabularyReplacement::loadAll(defaults)), (QStringList{"period=.", "addr="}));
}

TEST_F(WordListEditors, ScreensShowTheEmptyAndNoMatchStatesAndTheCount) {
    DictionaryView view(nullptr, words);
    // Looks the labels up anew at each call and compares the whole text, so it follows the view as
    // entries and search change.
    auto visibleText = [&](const QString& text) {
        const auto labels = view.findChildren<QLabel*>();
        return std::ranges::any_of(labels,
                                   [&](QLabel* l) { return l->text() == text && l->isVisibleTo(&view); });
    };
    EXPECT_TRUE(visibleText("No dictionary words added yet."));
    // The heading belongs to a filled list and stays hidden while there are no entries.
    EXPECT_FALSE(visibleText("Dictionary Words"));
    view.viewModel().input = "Kubernetes";
    view.viewModel().addOrUpdateEntry();
    // The wording does not change for a single entry, hence "1 words".
    EXPECT_TRUE(visibleText("1 words"));
    EXPECT_EQ(view.listView()->model()->rowCount(), 1);
    auto* search = view.findChild<QLineEdit*>();
    // findChild() returns the first line edit it meets, which may be the field for new words, so
    // the search field is picked by its placeholder.
    for (QLineEdit* field : view.findChildren<QLineEdit*>()) {
        if (field->placeholderText() == "Search dictionary words...")
            search = field;
    }
    search->setText("zzz");
    // The count follows the rows that match, not those stored: Kubernetes is still in the list,
    // which is why the notice speaks of no match and not of an empty dictionary.
    EXPECT_TRUE(visibleText("0 words"));
    EXPECT_TRUE(visibleText("No dictionary words match your search."));
}

// At the narrowest the window gets, a word longer than the list is as wide stays inside the list's box, cut
// short, and its tool tip holds all of it.
TEST_F(WordListEditors, ALongWordStaysInsideTheListAtTheNarrowestWidth) {
    // 45 letters four times over, 180 characters with no space at which the text could wrap.
    const QString longWord = QString("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(4);
    DictionaryView view(nullptr, words);
    for (const QString& word : {QString("Kubernetes"), longWord}) {
        view.viewModel().input = word;
        view.viewModel().addOrUpdateEntry();
    }
    view.resize(480, 600); // the Tools page's share of the smallest main window
    view.show();
    // The layout has to be applied before the list is measured; until then its scroll range need
    // not reflect the width of 480.
    settle();
    QListView* list = view.listView();
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Row 1 is the long word, since Kubernetes was added first.
    const QModelIndex longRow = list->model()->index(1, 0);
    // A maximum of 0 means there is nothing to scroll to sideways. A row laid out as wide as its
    // full text would make it positive.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(longRow.data(Qt::ToolTipRole).toString(), longWord);
}

} // namespace
