/*
 * The tests build the sheet with counting or empty callbacks, then find its buttons by accessible
 * name and its steps by label text. Clicks and key presses are checked through the counters, and
 * the sheet must stay open throughout.
 */
#include "onboarding/AccessibilityHelperView.h"

#include "support/TestServices.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns null when no button has that name. The second test relies on this to prove a button
// absent, so a caller that clicks must know it is there.
QAbstractButton* button(const QWidget& sheet, const QString& name) {
    for (QAbstractButton* found : sheet.findChildren<QAbstractButton*>()) {
        if (found->accessibleName() == name)
            return found;
    }
    return nullptr;
}

TEST(AccessibilityHelperView, EachButtonCallsItsOwnCallbackAndNoKeyCallsEither) {
    TestServices services{AppServices::Layer::platform};
    int opened = 0;
    int dismissed = 0;
    AccessibilityHelperView sheet([&] { ++opened; }, [&] { ++dismissed; });
    sheet.show();
    // As wide as given, and at least as tall: taller where the steps need it.
    EXPECT_EQ(sheet.width(), 480);
    EXPECT_GE(sheet.height(), 420);

    for (const int key : {Qt::Key_Return, Qt::Key_Escape})
        QTest::keyClick(&sheet, Qt::Key(key));
    // Both counters only ever go up, so a sum of 0 means that neither callback ran.
    EXPECT_EQ(opened + dismissed, 0);
    EXPECT_TRUE(sheet.isVisible()) << "the sheet never closes itself";

    ASSERT_NE(button(sheet, "Skip for Now"), nullptr);
    button(sheet, "Skip for Now")->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(opened, 0);
    button(sheet, "Open System Settings")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(sheet.isVisible());
}

TEST(AccessibilityHelperView, TheStepsLeadToAnX11Session) {
    TestServices services{AppServices::Layer::platform};
    // The two empty callbacks are treated differently: without the first its button is left out,
    // while "Skip for Now" is present even without the second.
    AccessibilityHelperView sheet({}, {});
    QStringList shown;
    for (const QLabel* label : sheet.findChildren<QLabel*>())
        shown << label->text();
    for (const QString& step :
         {QStringLiteral("Log out of your desktop session"),
          QStringLiteral("Choose an X11 (Xorg) session at the login screen"),
          QStringLiteral("Log in to that session"), QStringLiteral("Return to Corvellan and try again")})
        EXPECT_TRUE(shown.contains(step)) << step.toStdString();
    EXPECT_TRUE(shown.contains("To enable accessibility:"));
    EXPECT_EQ(button(sheet, "Open System Settings"), nullptr) << "nothing to open, no button";
    EXPECT_NE(button(sheet, "Skip for Now"), nullptr);
}

} // namespace
