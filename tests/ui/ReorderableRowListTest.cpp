/*
 * Drives a list of a hundred rows of fixed height that builds widgets only around the visible part
 * and reports a row dragged to another place. The fixture hands it two callbacks, one that builds
 * a row with a button and one that records a move; they leave their traces in built, clicked and
 * moved, which the tests read. Pending events are processed after each change of rows or scroll
 * position, before the widgets are looked at.
 */
#include "ui/ReorderableRowList.h"

#include "support/PointerDrag.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int rowHeight = 50;

struct Move {
    int source;
    int destination;
};

class RowList : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<ReorderableRowList>(
            rowHeight,
            [this](int index, QWidget* parent) {
                ++built;
                auto* row = new QWidget(parent);
                auto* column = new QVBoxLayout(row);
                auto* button = new QPushButton(QString("row %1").arg(index), row);
                // The index is fixed when the row is built, so clicked tells which index the
                // pressed widget was made for.
                QObject::connect(button, &QPushButton::clicked, [this, index] { clicked = index; });
                column->addWidget(button);
                return row;
            },
            [this](int source, int destination) {
                moved = Move{source, destination};
            });
        list->resize(300, 4 * rowHeight);
        list->show();
        list->setRowCount(100);
        QApplication::processEvents();
    }
    // The row must be in view: rowAt gives null for a row that has no widget, and this
    // dereferences it.
    QPushButton* button(int index) { return list->rowAt(index)->findChild<QPushButton*>(); }
    QPoint globalAtContent(int index, int yInRow) {
        return list->rowAt(index)->mapToGlobal(QPoint(20, yInRow));
    }
    void drag(int from, const QList<QPoint>& path) { dragPointer(button(from), path); }

    std::unique_ptr<ReorderableRowList> list;
    int built = 0;
    std::optional<int> clicked;
    std::optional<Move> moved;
};

TEST_F(RowList, OnlyTheRowsInViewExistAndScrollingBuildsTheOthersAtTheirPlaces) {
    // Four rows of 50 fill the height of 200; the limit of 6 leaves room for a little more than
    // that.
    EXPECT_LE(list->rowsInView().size(), 6);
    EXPECT_EQ(list->rowAt(50), nullptr);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_NE(list->rowAt(99), nullptr);
    EXPECT_EQ(list->rowAt(0), nullptr);
    EXPECT_EQ(list->rowAt(99)->y(), 99 * rowHeight);
    EXPECT_EQ(list->rowAt(98)->y(), 98 * rowHeight);
    // Jumping to the end must not build the rows passed over, which would bring the count near
    // 100.
    EXPECT_LT(built, 20);
}

TEST_F(RowList, TheDropPlaceFollowsThePointer) {
    // The place changes at the middle of a row: 24 is still before row 0, 26 is after it, and 160
    // lies in the upper half of row 3, so it gives 3. Positions above the list give 0, and 10000,
    // beyond the last row, is held at 100, the place after it.
    const struct {
        int y;
        int place;
    } cases[] = {{-30, 0}, {0, 0}, {24, 0}, {26, 1}, {rowHeight * 3 + 10, 3}, {rowHeight * 200, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(list->dropPlace(c.y), c.place) << c.y;
}

TEST_F(RowList, ADragMovesTheRowAndFiresNoClickWhileAPressWithoutDragClicks) {
    // Row 2 dropped on the upper half of row 0 goes to the top.
    drag(2, {globalAtContent(2, 10), globalAtContent(0, 5)});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->source, 2);
    EXPECT_EQ(moved->destination, 0);
    EXPECT_FALSE(clicked);

    // Dropped on its own place, nothing moves.
    moved.reset();
    // The path ends at 50 + 10 = 60, the upper half of row 1, which is place 1, where the row
    // already is.
    drag(1, {globalAtContent(0, 40), globalAtContent(1, 10)});
    EXPECT_FALSE(moved);
    EXPECT_FALSE(clicked);

    // A jitter under the drag distance is still a click.
    drag(1, {button(1)->mapToGlobal(button(1)->rect().center()) + QPoint(1, 0)});
    EXPECT_FALSE(moved);
    EXPECT_EQ(clicked, 1);
}

// Rows are compared place by place: a and c stay, b becomes x and gets a new widget, and d is
// added.
TEST_F(RowList, RowsWhoseKeyIsUnchangedKeepTheirWidgets) {
    list->setRows({"a", "b", "c"});
    QApplication::processEvents();
    QWidget* first = list->rowAt(0);
    QWidget* second = list->rowAt(1);
    QWidget* third = list->rowAt(2);
    list->setRows({"a", "x", "c", "d"});
    QApplication::processEvents();
    EXPECT_EQ(list->rowAt(0), first);
    EXPECT_NE(list->rowAt(1), second);
    EXPECT_EQ(list->rowAt(2), third);
    ASSERT_NE(list->rowAt(3), nullptr);

    // Replacing every row builds each again, whatever its key.
    list->setRowCount(4);
    QApplication::processEvents();
    EXPECT_NE(list->rowAt(0), first);
}

} // namespace
