/*
 * Checks the menu for choosing a mode override, the label that names the current one and what a
 * choice sets off. Tests fill a fake model first and then build the view on it. Choosing a mode
 * stores its id in the model, while Mode Off runs a clearing callback and, only if that succeeds,
 * empties the model's selection and posts a notification. The fixture counts the callbacks and the
 * posts.
 */
#include "app/ModeOverrideView.h"
#include "ShellDoubles.h"
#include "platform/NotificationCenter.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct PickerFixture : ::testing::Test {
    FakeModeOverrideModel model;
    // What the clearing callback reports back. A test sets it to false to play a failed delete.
    bool clearSucceeds = true;
    int clears = 0;
    int posts = 0;
    QObject receiver;
    const ModeChoice email{QUuid::createUuid(), "Email"};
    const ModeChoice notes{QUuid::createUuid(), "Meeting notes"};

    void SetUp() override {
        // The notification center is shared, so this counts every post under that name, whoever
        // sends it.
        NotificationCenter::shared().addObserver("ModeOverrideDidChange", &receiver,
                                                 [this](const Notification&) { ++posts; });
    }

    // Called after the model is set up, so the view starts from that state. The callback refers to
    // the fixture, which therefore has to outlive the view.
    std::unique_ptr<ModeOverrideView> makeView() {
        return std::make_unique<ModeOverrideView>(model, [this] {
            ++clears;
            return clearSucceeds;
        });
    }

    // The menu as it is when it opens: "text" or "text ✓" per item, "-" for a separator.
    static QStringList items(ModeOverrideView& view) {
        // Sending the signal stands in for opening the menu, so no popup has to appear during the
        // test.
        Q_EMIT view.menu()->aboutToShow();
        QStringList out;
        for (QAction* action : view.menu()->actions())
            out << (action->isSeparator() ? QString("-")
                                          : action->text() + (action->isChecked() ? " ✓" : ""));
        return out;
    }

    // Looked up anew for each choice, so no test holds an action across two openings. The result
    // is null if no item has the text.
    static QAction* item(ModeOverrideView& view, const QString& text) {
        Q_EMIT view.menu()->aboutToShow();
        for (QAction* action : view.menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
};

TEST_F(PickerFixture, WithoutModesTheMenuHoldsOnlyModeOffChecked) {
    auto view = makeView();
    EXPECT_EQ(items(*view), QStringList({"Mode Off ✓"}));
    EXPECT_EQ(view->currentModeLabel()->text(), "Mode OFF");
    EXPECT_EQ(view->menuButton()->text(), "Select Mode Override");
}

TEST_F(PickerFixture, TheOverridingModeIsCheckedAndItsNameDrawnInBlue) {
    model.list = {email, notes};
    // A matched mode is not an override: the menu below still has Mode Off checked.
    model.matchedName = "Email";
    auto view = makeView();
    EXPECT_EQ(items(*view), QStringList({"Mode Off ✓", "-", "Email", "Meeting notes"}));
    const QColor unset = view->currentModeLabel()->palette().color(QPalette::WindowText);

    item(*view, "Meeting notes")->trigger();
    EXPECT_EQ(model.stored, QList<QUuid>{notes.id});
    EXPECT_EQ(items(*view), QStringList({"Mode Off", "-", "Email", "Meeting notes ✓"}));
    EXPECT_EQ(view->currentModeLabel()->text(), "Meeting notes");
    const QColor set = view->currentModeLabel()->palette().color(QPalette::WindowText);
    EXPECT_NE(set, unset);
    EXPECT_EQ(set, QColor(0x00, 0x7A, 0xFF));

    // Choosing it again stores it again.
    item(*view, "Meeting notes")->trigger();
    EXPECT_EQ(model.stored.size(), 2);
}

TEST_F(PickerFixture, AnOverrideOfAVanishedModeChecksNothingAndStaysBlue) {
    model.list = {email};
    // A new id that no mode in the list has, as if the chosen mode had been deleted.
    model.selected = QUuid::createUuid();
    auto view = makeView();
    EXPECT_EQ(items(*view), QStringList({"Mode Off", "-", "Email"}));
    EXPECT_EQ(view->currentModeLabel()->text(), "Mode OFF");
    // The blue follows from an override being set, not from its mode being found, so it stays
    // although the text says OFF.
    EXPECT_EQ(view->currentModeLabel()->palette().color(QPalette::WindowText), QColor(0x00, 0x7A, 0xFF));
}

TEST_F(PickerFixture, ModeOffClearsTheStoredOverrideThenThePublishedOneAndPosts) {
    model.list = {email};
    model.selected = email.id;
    auto view = makeView();
    item(*view, "Mode Off")->trigger();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(model.selected, std::nullopt);
    EXPECT_EQ(posts, 1);
    // Choosing it again deletes and posts again.
    item(*view, "Mode Off")->trigger();
    EXPECT_EQ(clears, 2);
    EXPECT_EQ(posts, 2);
}

TEST_F(PickerFixture, AFailedDeleteKeepsTheOverrideAndPostsNothing) {
    model.list = {email};
    model.selected = email.id;
    clearSucceeds = false;
    auto view = makeView();
    item(*view, "Mode Off")->trigger();
    EXPECT_EQ(model.selected, email.id);
    EXPECT_EQ(posts, 0);
    // The menu has to agree with the override that was kept, so the check mark stays on Email.
    EXPECT_EQ(items(*view), QStringList({"Mode Off", "-", "Email ✓"}));
}

} // namespace
