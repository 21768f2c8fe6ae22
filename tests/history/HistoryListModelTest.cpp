/*
 * Checks that HistoryListModel turns changes of the history into the smallest matching row
 * signals, so that a view need not rebuild itself. The fixture loads three entries into the model
 * and attaches a spy to each kind of change, while Qt's model tester watches for inconsistent
 * signals. The tests set a query, clear the spies, store or remove one entry, and then compare
 * both the visible texts and the recorded signals. The history behind the model is checked
 * separately, because an entry can be kept without being shown.
 */
#include "history/HistoryListModel.h"
#include "support/FakeClock.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QDateTime listNow(QDate(2026, 6, 15), QTime(12, 0));

// The age is counted back from listNow, so a larger number means an older entry.
LocalTranscription listEntry(const QString& text, qint64 ageSeconds, double duration = 1) {
    const QDateTime created = listNow.addSecs(-ageSeconds);
    return {.id = QUuid::createUuid(),
            .text = text,
            .duration = duration,
            .language = "en",
            .modelUsed = "Small",
            .createdAt = created,
            .updatedAt = created,
            .source = TranscriptionSource::remote};
}

// Counts what a view would hear, with Qt's own consistency checks on every change.
class HistoryList : public ::testing::Test {
protected:
    // The spies are members and already listen when this runs, so tests that count signals call
    // clearSpies first.
    void SetUp() override {
        // Newest first, as loaded.
        model.setHistory(std::make_shared<HistoryIndex>(
            QList{listEntry("cherry", 10, 3), listEntry("Apple", 20, 1), listEntry("banana", 30, 2)}));
    }

    QStringList texts() const {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row)
            result << model.data(model.index(row), HistoryListModel::textRole).toString();
        return result;
    }
    // Returns a copy that carries the entry's id; storing it again after an edit therefore counts
    // as a change and not as a new entry.
    LocalTranscription shown(const QString& text) const {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.record(row).text == text)
                return model.record(row);
        }
        throw std::runtime_error("not shown");
    }
    void clearSpies() {
        for (QSignalSpy* spy : {&inserted, &removed, &moved, &changed, &resets})
            spy->clear();
    }

    // The order of declaration matters: the model takes the clock, and the tester and spies take
    // the model, so each must be built after what it uses and destroyed before it.
    FakeClock clock{listNow};
    HistoryListModel model{clock};
    // Fatal mode aborts the test program at the first broken model rule, at the point where it
    // happens.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy moved{&model, &QAbstractItemModel::rowsMoved};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
};

} // namespace

TEST_F(HistoryList, RowsFollowTheQuery) {
    EXPECT_EQ(texts(), (QStringList{"cherry", "Apple", "banana"}));
    model.setQuery({.sortOption = SortOption::alphabetical});
    EXPECT_EQ(texts(), (QStringList{"Apple", "banana", "cherry"}));
    // "AN" occurs in "banana" alone, so this checks the filter; with a single row the sort has no
    // effect.
    model.setQuery({.searchText = "AN", .sortOption = SortOption::duration});
    EXPECT_EQ(texts(), (QStringList{"banana"}));
    model.setQuery({.sortOption = SortOption::dateAscending});
    EXPECT_EQ(texts(), (QStringList{"banana", "Apple", "cherry"}));

    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.data(first, Qt::DisplayRole), "banana");
    EXPECT_EQ(model.data(first, HistoryListModel::durationRole), 2.0);
    EXPECT_EQ(model.data(first, HistoryListModel::createdAtRole), listNow.addSecs(-30));
    EXPECT_EQ(model.data(first, HistoryListModel::sourceRole), "remote");
    // An absent rewrite is given as an invalid QVariant, which differs from an empty text.
    EXPECT_FALSE(model.data(first, HistoryListModel::enhancedTextRole).isValid());
    EXPECT_EQ(model.roleNames().value(HistoryListModel::isFavoriteRole), "isFavorite");
}

TEST_F(HistoryList, AStoredEntryIsOneNewRowInItsPlace) {
    model.setQuery({.sortOption = SortOption::alphabetical});
    clearSpies();
    // It is the newest entry, so landing at row 2, between "banana" and "cherry", shows that the
    // alphabetical order decided its place.
    model.store(listEntry("blueberry", 0));
    EXPECT_EQ(texts(), (QStringList{"Apple", "banana", "blueberry", "cherry"}));
    ASSERT_EQ(inserted.size(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row; both being 2 means exactly
    // one row.
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(resets.size(), 0);

    // Not matching the search, it is kept but not shown.
    model.setQuery({.searchText = "an"});
    clearSpies();
    model.store(listEntry("date", 0));
    EXPECT_EQ(texts(), (QStringList{"banana"}));
    EXPECT_EQ(inserted.size() + resets.size(), 0);
    // Three loaded entries plus "blueberry" and "date", although the search shows one.
    EXPECT_EQ(model.history().size(), 5);
}

TEST_F(HistoryList, AChangedEntryChangesOnlyItsOwnRow) {
    model.setQuery({.sortOption = SortOption::alphabetical});
    clearSpies();

    LocalTranscription apple = shown("Apple");
    apple.isFavorite = true;
    model.store(apple);
    EXPECT_EQ(texts(), (QStringList{"Apple", "banana", "cherry"}));
    ASSERT_EQ(changed.size(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index, so equal
    // rows mean that a single row is refreshed.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 0);
    EXPECT_TRUE(model.data(model.index(0), HistoryListModel::isFavoriteRole).toBool());
    EXPECT_EQ(inserted.size() + removed.size() + moved.size() + resets.size(), 0);

    // An edit that changes its place in the order moves the row, down and back up.
    apple.text = "damson";
    // "damson" moves the row from 0 to 2, and "apricot" later brings it back to 0. That accounts
    // for the two moves counted below, with no removal and insertion in their place.
    model.store(apple);
    EXPECT_EQ(texts(), (QStringList{"banana", "cherry", "damson"}));
    apple.text = "apricot";
    model.store(apple);
    EXPECT_EQ(texts(), (QStringList{"apricot", "banana", "cherry"}));
    EXPECT_EQ(moved.size(), 2);

    // Under the favourites filter, taking the mark away takes the row away.
    model.setQuery({.filterOption = FilterOption::favorites});
    // Clearing the spies here keeps signals caused by the new filter out of the count of removed
    // rows.
    clearSpies();
    apple.isFavorite = false;
    model.store(apple);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed.size(), 1);
    // The row left the view, but the entry itself is still stored.
    EXPECT_EQ(model.history().size(), 3);
}

TEST_F(HistoryList, ARemovedEntryTakesOnlyItsRow) {
    const LocalTranscription apple = shown("Apple");
    clearSpies();
    model.remove(apple.id);
    EXPECT_EQ(texts(), (QStringList{"cherry", "banana"}));
    ASSERT_EQ(removed.size(), 1);
    // Newest first, "Apple" stands between "cherry" and "banana", hence row 1.
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(model.rowOf(apple.id), std::nullopt);
    EXPECT_EQ(model.history().rowOf(apple.id), std::nullopt);
    EXPECT_EQ(resets.size(), 0);
}
