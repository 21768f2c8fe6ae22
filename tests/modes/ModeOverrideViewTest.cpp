/*
 * Operates the mode picker through its menu and compares the menu items, the label and the stored
 * override. A choice travels from the view through the coordinator to the store, so the tests look
 * at both ends. Modes come from a fixed catalogue, which a test fills before it builds the
 * coordinator and then the view. One test breaks the store to see that the display keeps the old
 * choice.
 */
#include "modes/ModeOverrideView.h"
#include "app/ShellDoubles.h"
#include "modes/ModeOverrideStore.h"
#include "modes/ModeSelectionCoordinator.h"
#include "storage/DatabaseManager.h"
#include "support/TestServices.h"
#include "transcription/VoiceActivityDetector.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Coordinator and view are built inside each test, because the catalogue and a stored override
// have to be in place first.
struct PickerFixture : ::testing::Test {
    TestServices services_{AppServices::Layer::storage};
    ModeOverrideStore& database = services_.modeOverride();
    VoiceActivityDetector voiceActivity;
    FixedModeCatalog catalog;
    const Mode email{.name = "Email"};
    const Mode notes{.name = "Meeting notes"};

    // The menu as it is when it opens: "text" or "text ✓" per item, "-" for a separator.
    static QStringList items(ModeOverrideView& view) {
        // QMenu sends this signal just before it appears. Sending it by hand brings the items up
        // to date without opening a popup.
        Q_EMIT view.menu()->aboutToShow();
        QStringList out;
        for (QAction* action : view.menu()->actions())
            out << (action->isSeparator() ? QString("-")
                                          : action->text() + (action->isChecked() ? " ✓" : ""));
        return out;
    }

    // Compares the bare item text without the check mark, so an item that is already checked can
    // be chosen again. A missing item counts as a failure.
    static void choose(ModeOverrideView& view, const QString& text) {
        Q_EMIT view.menu()->aboutToShow();
        for (QAction* action : view.menu()->actions()) {
            if (action->text() == text) {
                action->trigger();
                // Leaves the loop at once, as a handler that refills the menu could delete actions
                // still waiting in this list.
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    }

    // The colour tells a chosen override from a mode matched by context; the label's text looks
    // the same for both.
    static QColor nameColor(ModeOverrideView& view) {
        return view.currentModeLabel()->palette().color(QPalette::WindowText);
    }
};

TEST_F(PickerFixture, WithoutModesTheMenuHoldsOnlyModeOffChecked) {
    ModeSelectionCoordinator coordinator(database, voiceActivity, &catalog);
    ModeOverrideView view(coordinator);
    EXPECT_EQ(items(view), QStringList({"Mode Off ✓"}));
    EXPECT_EQ(view.currentModeLabel()->text(), "Mode OFF");
    EXPECT_EQ(view.menuButton()->text(), "Select Mode Override");
}

TEST_F(PickerFixture, ChoosingAModeStoresItChecksItAndDrawsItsNameInBlue) {
    catalog.list = {email, notes};
    catalog.matched = email;
    ModeSelectionCoordinator coordinator(database, voiceActivity, &catalog);
    ModeOverrideView view(coordinator);
    // Mode Off stays checked although Email is matched: the check mark follows the stored
    // override, while the label also shows a match.
    EXPECT_EQ(items(view), QStringList({"Mode Off ✓", "-", "Email", "Meeting notes"}));
    EXPECT_EQ(view.currentModeLabel()->text(), "Email"); // matched for the front application
    EXPECT_NE(nameColor(view), QColor(0x00, 0x7A, 0xFF));

    choose(view, "Meeting notes");
    EXPECT_EQ(database.getSelectedModeOverride(), notes.id);
    EXPECT_EQ(items(view), QStringList({"Mode Off", "-", "Email", "Meeting notes ✓"}));
    EXPECT_EQ(view.currentModeLabel()->text(), "Meeting notes");
    EXPECT_EQ(nameColor(view), QColor(0x00, 0x7A, 0xFF));

    // Choosing the checked mode does not switch it off.
    choose(view, "Meeting notes"); // again: stored again
    EXPECT_EQ(database.getSelectedModeOverride(), notes.id);
}

TEST_F(PickerFixture, AnOverrideOfAVanishedModeChecksNothingAndStaysBlue) {
    // Stored before the coordinator is built, and with a new id that no mode in the catalogue has.
    ASSERT_TRUE(database.saveSelectedModeOverride(QUuid::createUuid()));
    catalog.list = {email};
    ModeSelectionCoordinator coordinator(database, voiceActivity, &catalog);
    ModeOverrideView view(coordinator);
    // Nothing is checked: an override exists, so Mode Off is not in force, and no listed mode has
    // its id. The label's text falls back to Mode OFF, but its colour still follows the override.
    EXPECT_EQ(items(view), QStringList({"Mode Off", "-", "Email"}));
    EXPECT_EQ(view.currentModeLabel()->text(), "Mode OFF");
    EXPECT_EQ(nameColor(view), QColor(0x00, 0x7A, 0xFF));
}

TEST_F(PickerFixture, ModeOffDeletesTheStoredOverrideAndAnnouncesIt) {
    catalog.list = {email};
    ModeSelectionCoordinator coordinator(database, voiceActivity, &catalog);
    ModeOverrideView view(coordinator);
    choose(view, "Email");
    choose(view, "Mode Off");
    // Both places have to be emptied, the stored value and the coordinator's own copy.
    EXPECT_EQ(database.getSelectedModeOverride(), std::nullopt);
    EXPECT_EQ(coordinator.selectedModeOverride(), std::nullopt);
    EXPECT_EQ(items(view), QStringList({"Mode Off ✓", "-", "Email"}));
}

TEST_F(PickerFixture, AFailedDeleteKeepsTheOverrideAndAnnouncesNothing) {
    catalog.list = {email};
    ModeSelectionCoordinator coordinator(database, voiceActivity, &catalog);
    ModeOverrideView view(coordinator);
    choose(view, "Email");
    // Dropping the table makes the following delete fail while the connection itself stays open.
    ASSERT_EQ(sqlite3_exec(services_.database().db(), "DROP TABLE selected_mode_override", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    choose(view, "Mode Off");
    // The coordinator lets go of the override only once the delete has succeeded, so Email remains
    // chosen and checked.
    EXPECT_EQ(coordinator.selectedModeOverride(), email.id);
    EXPECT_EQ(items(view), QStringList({"Mode Off", "-", "Email ✓"}));
}

} // namespace
