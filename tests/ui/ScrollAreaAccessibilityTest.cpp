#include "ui/ScrollAreaAccessibility.h"

#include <QAccessibleWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A scroll area whose vertical bar shows while the content is taller than the area.
struct Page {
    Page() {
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidgetResizable(true);
        content = new QWidget;
        area.setWidget(content);
        area.resize(200, 200);
        area.show();
    }

    void setContentHeight(int height) {
        content->setMinimumHeight(height);
        QTest::qWait(20);
        QApplication::processEvents();
    }

    QScrollArea area;
    QWidget* content;
};

// Registered so the cache owns it and deletes it with the test.
QAccessibleInterface* interfaceOf(QScrollArea& area) {
    QAccessibleInterface* face = ScrollAreaAccessibility::interfaceFor("QScrollArea", &area);
    if (face)
        QAccessible::registerAccessibleInterface(face);
    return face;
}

} // namespace

TEST(ScrollAreaAccessibility, ChildrenFollowTheBarAndAnIndexLearntBeforeItHidAnswersNothing) {
    Page page;
    page.setContentHeight(1000);
    ASSERT_TRUE(page.area.verticalScrollBar()->isVisible());
    QAccessibleInterface* face = interfaceOf(page.area);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Client);
    ASSERT_EQ(face->childCount(), 2);
    EXPECT_EQ(face->child(0)->object(), page.area.viewport());
    EXPECT_EQ(face->child(1)->object(), page.area.verticalScrollBar()->parentWidget());
    EXPECT_EQ(face->indexOfChild(face->child(1)), 1);

    // The content shrinks: the bar hides while a client still counts two children.
    page.setContentHeight(10);
    ASSERT_FALSE(page.area.verticalScrollBar()->isVisible());
    EXPECT_EQ(face->childCount(), 1);
    for (int stale : {1, 2, 50, -1})
        EXPECT_EQ(face->child(stale), nullptr) << stale;
    EXPECT_EQ(face->child(0)->object(), page.area.viewport());
}

TEST(ScrollAreaAccessibility, OnlyScrollAreasGetThisInterface) {
    QScrollArea area;
    QWidget plain;
    EXPECT_EQ(ScrollAreaAccessibility::interfaceFor("QAbstractScrollArea", &area), nullptr);
    EXPECT_EQ(ScrollAreaAccessibility::interfaceFor("QScrollArea", &plain), nullptr);
}
