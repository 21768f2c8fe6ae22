#include "ui/AccessibleScrollAreas.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

// A reader counts a scroll area's children, then asks for each by index; a scroll bar that hides in between
// leaves an index past the end, which must name no child.
TEST(AccessibleScrollAreas, AChildIndexOutsideTheCurrentListIsNoChild) {
    AccessibleScrollAreas::install();
    QScrollArea area;
    area.resize(200, 100);
    auto* content = new QLabel("content");
    content->setMinimumSize(200, 1000);
    area.setWidget(content);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.show();

    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(interface, nullptr);
    ASSERT_EQ(interface->childCount(), 2); // the viewport and the vertical bar's container
    EXPECT_EQ(interface->child(0)->object(), area.viewport());
    EXPECT_EQ(interface->child(1)->object(), area.verticalScrollBar()->parentWidget());
    EXPECT_EQ(interface->indexOfChild(interface->child(1)), 1);

    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(interface->childCount(), 1);
    for (const int index : {1, 2, 40, -1})
        EXPECT_EQ(interface->child(index), nullptr) << index;
    EXPECT_EQ(interface->child(0)->object(), area.viewport());
}

// Text editors keep the toolkit's interface, which carries their text.
TEST(AccessibleScrollAreas, ATextEditorStillOffersItsText) {
    AccessibleScrollAreas::install();
    QTextEdit editor;
    editor.setPlainText("Spoken words");
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(interface, nullptr);
    ASSERT_NE(interface->textInterface(), nullptr);
    EXPECT_EQ(interface->textInterface()->text(0, 12), "Spoken words");
}
