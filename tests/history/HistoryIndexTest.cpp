/*
 * Checks that a HistoryIndex finds the right rows in the right order, and that it stays correct
 * while entries are added, edited and removed. Two tables drive the parameterised tests: one pairs
 * a query with the texts it must list, the other pairs a single entry with a search and whether it
 * must hit. The remaining tests look at state that outlives one call, namely sort keys reused by a
 * later query, orders updated entry by entry, and the fingerprint. The current time is handed to
 * apply as an argument, so the date filters do not depend on when the tests run.
 */
#include "history/HistoryIndex.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Noon leaves room on both sides: an hour earlier is still the same calendar day, while thirteen
// hours earlier is not.
const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
constexpr qint64 daySeconds = 86400;

// Each call draws a new id, so two records with the same text remain separate entries.
LocalTranscription record(const QString& text, const QDateTime& createdAt, double duration) {
    return {.id = QUuid::createUuid(),
            .text = text,
            .duration = duration,
            .language = "en",
            .modelUsed = "Small",
            .createdAt = createdAt,
            .updatedAt = createdAt,
            .source = TranscriptionSource::remote};
}

// Newest first, as the history is loaded.
QList<LocalTranscription> fixture() {
    // Made at 11:00 on the day of now. Its duration of 5 ties with the banana entry, which makes
    // the duration sort show how ties are ordered.
    LocalTranscription hello = record("Hello world", now.addSecs(-3600), 5);
    hello.tags = {"work"};
    hello.isFavorite = true;
    hello.source = TranscriptionSource::local;
    hello.audioFileURL = QUrl::fromLocalFile("/nowhere/a.wav");

    // This is 12 hours and 1 minute before now, so a rule of "the last 24 hours" would count it as
    // today; the calendar day does not.
    LocalTranscription apple = record("apple pie", QDateTime(now.date().addDays(-1), QTime(23, 59)), 2);
    apple.enhancedText = ""; // present, though empty

    LocalTranscription banana = record("Banana bread", now.addSecs(-7 * daySeconds), 5); // exactly seven days
    banana.tags = {"Recipes"};

    // One second older than the banana entry, so the two lie on either side of the seven-day
    // limit: 604800 seconds is still inside, 604801 is not.
    LocalTranscription zebra = record("zebra", now.addSecs(-7 * daySeconds - 1), 9);
    zebra.enhancedText = "Striped HORSE";
    // The model name and the application context both contain "hello", yet the search for "HELLO"
    // expects just the first entry. These two fields must therefore stay out of the search.
    zebra.modelUsed = "hello-model";
    zebra.applicationContext = "Hello App";
    zebra.audioFileURL = QUrl::fromLocalFile("/deleted/long/ago.wav");
    zebra.source = TranscriptionSource::local;

    LocalTranscription spaced = record("spaced out", now.addSecs(-30 * daySeconds), 1);
    return {hello, apple, banana, zebra, spaced};
}

struct QueryCase {
    const char* name;
    HistoryQuery query;
    QStringList expected;
};

// Row numbers have a meaning only within the index that gave them, so they are resolved through
// that same index.
QStringList texts(const HistoryIndex& index, const std::vector<int>& rows) {
    QStringList result;
    for (int row : rows)
        result << index.record(row).text;
    return result;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// QueryCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

class HistoryView : public ::testing::TestWithParam<QueryCase> {};

// The expected lists follow from the fixture. For the duration sort the values are 9, 5, 5, 2 and
// 1, with hello before banana because it was loaded first. In the combined case all five texts
// contain an "e", but hello and zebra are local and "spaced out" is 30 days old, which leaves
// apple and banana.
const QueryCase queryCases[] = {
    {"initial options keep the loaded order",
     {},
     {"Hello world", "apple pie", "Banana bread", "zebra", "spaced out"}},
    {"search ignores case", {.searchText = "HELLO"}, {"Hello world"}},
    {"search finds the rewritten text", {.searchText = "horse"}, {"zebra"}},
    {"search finds tags", {.searchText = "recipes"}, {"Banana bread"}},
    {"search is used untrimmed",
     {.searchText = " "},
     {"Hello world", "apple pie", "Banana bread", "zebra", "spaced out"}},
    {"search finds nothing", {.searchText = "quince"}, {}},
    {"favourites", {.filterOption = FilterOption::favorites}, {"Hello world"}},
    {"an empty rewrite counts as enhanced", {.filterOption = FilterOption::enhanced}, {"apple pie", "zebra"}},
    {"audio by address only", {.filterOption = FilterOption::withAudio}, {"Hello world", "zebra"}},
    {"today is the calendar day", {.filterOption = FilterOption::today}, {"Hello world"}},
    {"last week is 604800 seconds",
     {.filterOption = FilterOption::lastWeek},
     {"Hello world", "apple pie", "Banana bread"}},
    {"local only", {.sourceFilter = SourceFilter::local}, {"Hello world", "zebra"}},
    {"remote only", {.sourceFilter = SourceFilter::remote}, {"apple pie", "Banana bread", "spaced out"}},
    {"oldest first",
     {.sortOption = SortOption::dateAscending},
     {"spaced out", "zebra", "Banana bread", "apple pie", "Hello world"}},
    {"longest first, ties keep their order",
     {.sortOption = SortOption::duration},
     {"zebra", "Hello world", "Banana bread", "apple pie", "spaced out"}},
    {"alphabetical ignores case",
     {.sortOption = SortOption::alphabetical},
     {"apple pie", "Banana bread", "Hello world", "spaced out", "zebra"}},
    {"all together",
     {.searchText = "E",
      .sortOption = SortOption::alphabetical,
      .filterOption = FilterOption::lastWeek,
      .sourceFilter = SourceFilter::remote},
     {"apple pie", "Banana bread"}},
};

} // namespace

TEST_P(HistoryView, ShowsTheRightEntriesInTheRightOrder) {
    const HistoryIndex index(fixture());
    EXPECT_EQ(texts(index, index.apply(GetParam().query, now)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HistoryView, ::testing::ValuesIn(queryCases));

namespace {

// Plain character pointers let null stand for an absent field, which the test then leaves unset in
// the record.
struct SearchCase {
    const char* name;
    const char* text;
    const char* enhancedText; // null for none
    const char* tag;          // null for none
    const char* search;
    bool found;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class HistorySearch : public ::testing::TestWithParam<SearchCase> {};

// Lower-casing both sides is not enough for the sigma case: a capital sigma becomes the ordinary
// small letter, while the text ends in the final form. U+10400 takes two UTF-16 units, so folding
// has to treat the pair as one letter. In the last case "cd" first appears where "abc" meets
// "dxcd"; that hit must be dropped and the search must go on to the real one inside "dxcd".
const SearchCase searchCases[] = {
    {"capitals fold to a final sigma", "λόγος", nullptr, nullptr, "ΛΌΓΟΣ", true},
    {"one character folds too", "Kelvin 5 \u212A", nullptr, nullptr, "k", true},
    {"accented capitals", "ÉTÉ", nullptr, nullptr, "été", true},
    {"letters outside the basic plane", "note \U00010400", nullptr, nullptr, "\U00010428", true},
    {"within the rewritten text", "abc", "dEf", nullptr, "DE", true},
    {"within a tag", "abc", nullptr, "Work", "wORk", true},
    {"never across the text and the rewrite", "abc", "def", nullptr, "cd", false},
    {"never across the rewrite and a tag", "abc", "def", "ghi", "fg", false},
    {"never across the text and a tag", "ab", nullptr, "cd", "bc", false},
    {"a match after one across two texts", "abc", "dxcd", nullptr, "cd", true},
};

} // namespace

// The search must find exactly what a case-insensitive containment test on each searched text finds.
TEST_P(HistorySearch, MatchesEachTextIgnoringCase) {
    const SearchCase& c = GetParam();
    LocalTranscription entry = record(QString::fromUtf8(c.text), now, 1);
    if (c.enhancedText)
        entry.enhancedText = QString::fromUtf8(c.enhancedText);
    if (c.tag)
        entry.tags = {QString::fromUtf8(c.tag)};
    const HistoryIndex index({entry});
    EXPECT_EQ(index.apply({.searchText = QString::fromUtf8(c.search)}, now).size(),
              std::size_t(c.found ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Table, HistorySearch, ::testing::ValuesIn(searchCases));

// Neighbouring entries are searched together; their texts must not run into each other.
TEST(HistorySearchAcrossEntries, NeverJoinsTwoEntries) {
    // Put end to end, the first two texts would read "pre abcd post" and contain "bc", a false
    // hit. The last entry holds a true one and shows that the search continues past the border.
    const QList<LocalTranscription> records = {record("pre ab", now, 1), record("cd post", now, 1),
                                               record("x", now, 1), record("an abcd here", now, 1)};
    const HistoryIndex index(records);
    EXPECT_EQ(texts(index, index.apply({.searchText = "bC"}, now)), QStringList{"an abcd here"});
}

// Sort keys kept from an earlier, narrower sort must give the same order as a fresh snapshot.
TEST(HistoryViewOptions, AlphabeticalOrderStaysTheSameOnALaterSort) {
    const HistoryIndex index(fixture());
    // "Hello world" has no "a", so this first sort does not include it. The second query on the
    // same index must still place it between "Banana bread" and "spaced out".
    const HistoryQuery narrow{.searchText = "a", .sortOption = SortOption::alphabetical};
    const HistoryQuery everything{.sortOption = SortOption::alphabetical};
    EXPECT_EQ(texts(index, index.apply(narrow, now)),
              (QStringList{"apple pie", "Banana bread", "spaced out", "zebra"}));
    EXPECT_EQ(texts(index, index.apply(everything, now)),
              (QStringList{"apple pie", "Banana bread", "Hello world", "spaced out", "zebra"}));
}

// Orders kept up to date one entry at a time must be the orders an index built afresh from the result has,
// ties included.
TEST(HistoryIndexChanges, KeepEveryOrderAsAFreshIndexWould) {
    HistoryIndex index(fixture());
    // The fixed seed makes the sequence of changes the same on each run, so a failure can be
    // repeated.
    QRandomGenerator random(7);
    const QStringList words{"pear", "Apple", "apple", "fig", "Élan", "zebra"};
    // Values come from very small sets so that ties are frequent: three durations, four creation
    // days, and "Apple" beside "apple", which are equal when case is ignored.
    const auto vary = [&](LocalTranscription& r) {
        r.text = words[int(random.bounded(words.size()))];
        r.duration = random.bounded(3);
        r.createdAt = now.addSecs(-qint64(random.bounded(4)) * daySeconds);
        r.isFavorite = random.bounded(2);
    };
    for (int step = 0; step < 300; ++step) {
        const int choice = int(random.bounded(3));
        // An empty index forces an addition, because there is no row to choose for an edit or a
        // removal.
        if (choice == 0 || index.size() == 0) {
            LocalTranscription added = record({}, now, 0);
            vary(added);
            index.store(added);
            continue;
        }
        // Taken as a copy, so that editing it does not touch the index before store is called with
        // the same id.
        LocalTranscription chosen =
            index.record(index.listOrder()[random.bounded(int(index.listOrder().size()))]);
        if (choice == 1) {
            vary(chosen);
            index.store(chosen);
        } else {
            EXPECT_TRUE(index.remove(chosen.id).has_value());
        }
    }

    // The list is collected in listOrder, since the fresh index settles ties by the order in which
    // it receives the entries.
    QList<LocalTranscription> list;
    for (int row : index.listOrder())
        list << index.record(row);
    const HistoryIndex fresh(list);
    // Compares ids rather than rows: after removals and additions the same entry may have
    // different row numbers in the two indexes.
    const auto ids = [](const HistoryIndex& from, const std::vector<int>& rows) {
        QList<QUuid> result;
        for (int row : rows)
            result << from.record(row).id;
        return result;
    };
    for (SortOption option : allCases<SortOption>()) {
        for (const HistoryQuery& query :
             {HistoryQuery{.sortOption = option}, HistoryQuery{.searchText = "P",
                                                  .sortOption = option,
                                                  .filterOption = FilterOption::favorites}}) {
            EXPECT_EQ(ids(index, index.apply(query, now)), ids(fresh, fresh.apply(query, now)))
                << toRawValue(option).toStdString();
        }
    }
    // The fingerprint has to be the same whether it was kept up through 300 changes, computed from
    // the plain list, or taken from the fresh index.
    EXPECT_EQ(index.fingerprint(), HistoryIndex::fingerprint(list));
    EXPECT_EQ(index.fingerprint(), fresh.fingerprint());
}

TEST(HistoryViewOptions, RawValues) {
    EXPECT_EQ(toRawValue(SortOption::dateDescending), "Date (Newest)");
    EXPECT_EQ(toRawValue(FilterOption::lastWeek), "Last 7 Days");
    EXPECT_EQ(toRawValue(FilterOption::withAudio), "With Audio");
    EXPECT_EQ(toRawValue(SourceFilter::all), "All Sources");
    EXPECT_EQ(fromRawValue<SourceFilter>(QStringLiteral("Local Only")), SourceFilter::local);
    // Lookup goes by the raw value, not by the enumerator's name, so "duration" gives nothing.
    EXPECT_EQ(fromRawValue<SortOption>(QStringLiteral("duration")), std::nullopt);
    EXPECT_EQ(allCases<FilterOption>().size(), 6u);
}
