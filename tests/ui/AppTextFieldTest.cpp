#include "ui/AppTextField.h"
#include "support/TestServices.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// The caller hears of every change it did not make itself — a keystroke, or text a screen reader sets through
// the accessibility interface — and not of its own setText.
TEST(AppTextField, ReportsTypedAndAccessibleEditsButNotItsOwnSetText) {
    TestServices services{AppServices::Layer::platform};
    AppTextField field("Name", "Enter a name");
    QSignalSpy changed(&field, &AppTextField::textChanged);

    field.setText("set by the caller");
    EXPECT_TRUE(changed.isEmpty());

    QTest::keyClick(field.lineEdit(), Qt::Key_X);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.takeFirst().first().toString(), "set by the callerx");

    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(field.lineEdit());
    ASSERT_NE(line, nullptr);
    line->setText(QAccessible::Value, "spoken");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.takeFirst().first().toString(), "spoken");
    ASSERT_NE(line->editableTextInterface(), nullptr);
    line->editableTextInterface()->insertText(6, " word");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.takeFirst().first().toString(), "spoken word");
    EXPECT_EQ(field.text(), "spoken word");
}
