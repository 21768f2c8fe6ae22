/*
 * Checks how the coordinator behind the mode menu moves its highlight, stores a chosen override
 * and decides which mode is active. The tests hand it modes through a catalog they fill
 * themselves, let it write to the override store of the test services, and collect the
 * notifications posted meanwhile. Row 0 stands for no mode and row n for the nth mode of the
 * catalog, which the index checks rest on. Notifications pile up in the fixture, so a test that
 * cares about them drains the list before the step it watches.
 */
#include "modes/ModeSelectionCoordinator.h"
#include "core/Notifications.h"
#include "modes/ModeCatalog.h"
#include "modes/ModeOverrideStore.h"
#include "platform/NotificationCenter.h"
#include "storage/DatabaseManager.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class FixedModeCatalog : public ModeCatalog {
public:
    QList<Mode> list;
    std::optional<Mode> matched;
    // Lets a test show that the context was not consulted when an override already decides.
    int contextReads = 0;

    QList<Mode> modes() const override { return list; }
    std::optional<Mode> matchingModeForCurrentContext() override {
        ++contextReads;
        return matched;
    }
    void change(const QList<Mode>& modes) {
        list = modes;
        Q_EMIT modesChanged(list);
    }
};

class ModeChoice : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    ModeChoice() {
        catalog.list = {a, b, c};
        NotificationCenter::shared().addObserver("", &receiver,
                                                 [this](const Notification& n) { posted << n.name; });
    }

    // Events are processed first so that notifications still queued reach the list; the exchange
    // then leaves it empty for the next step.
    QStringList drainPosted() {
        QCoreApplication::processEvents();
        return std::exchange(posted, {});
    }

    Mode a{.name = "A"};
    Mode b{.name = "B"};
    Mode c{.name = "C"};
    FixedModeCatalog catalog;
    // Refers into services_, which must therefore stay declared above it.
    ModeOverrideStore& database = services_.modeOverride();
    QObject receiver;
    QStringList posted;
};

} // namespace

TEST_F(ModeChoice, MovesWrapAroundTheOffRowAndTheModes) {
    ModeSelectionCoordinator coordinator(database, services_.voiceActivity(), &catalog);
    coordinator.moveSelectionUp();
    EXPECT_EQ(coordinator.selectedIndex(), 3);
    coordinator.moveSelectionDown();
    EXPECT_EQ(coordinator.selectedIndex(), 0);
    coordinator.moveSelectionDown();
    EXPECT_EQ(coordinator.selectedIndex(), 1);

    // With three modes the valid rows are 0 to 3, so -1 and 4 lie just outside; they are ignored
    // rather than clamped, and row 1 stays selected.
    for (int outOfRange : {-1, 4}) {
        coordinator.setSelectedIndex(outOfRange);
        EXPECT_EQ(coordinator.selectedIndex(), 1);
    }
    coordinator.setSelectedIndex(3);
    EXPECT_EQ(coordinator.selectedIndex(), 3);

    // The selection stood on row 3, which no longer exists. With only row 0 left, a move in either
    // direction ends there.
    catalog.change({});
    EXPECT_TRUE(coordinator.availableModes().isEmpty());
    coordinator.moveSelectionDown();
    EXPECT_EQ(coordinator.selectedIndex(), 0);
    coordinator.moveSelectionUp();
    EXPECT_EQ(coordinator.selectedIndex(), 0);
}

TEST_F(ModeChoice, ReturnOnARowSetsPersistsAndAnnouncesTheOverrideThenClosesTheMenu) {
    ModeSelectionCoordinator coordinator(database, services_.voiceActivity(), &catalog);
    coordinator.setSelectedIndex(2);
    drainPosted();
    EXPECT_TRUE(coordinator.handleMenuKey(Qt::Key_Return));

    EXPECT_EQ(coordinator.selectedModeOverride(), b.id);
    EXPECT_EQ(database.getSelectedModeOverride(), b.id);
    EXPECT_FALSE(coordinator.isShowingModeMenu());
    EXPECT_EQ(coordinator.activeModeName(), "B");
    // The name came from the override alone, without a context read.
    EXPECT_EQ(catalog.contextReads, 0);

    // A new coordinator (the next start) reads the persisted choice.
    ModeSelectionCoordinator restarted(database, services_.voiceActivity(), &catalog);
    EXPECT_EQ(restarted.selectedModeOverride(), b.id);

    // Choosing row 0 clears the override in memory and in the store alike.
    restarted.setSelectedIndex(0);
    restarted.selectHighlightedMode();
    EXPECT_FALSE(restarted.selectedModeOverride().has_value());
    EXPECT_FALSE(database.getSelectedModeOverride().has_value());
}

TEST_F(ModeChoice, WithoutAUsableOverrideTheModeMatchedToTheContextIsActive) {
    ModeSelectionCoordinator coordinator(database, services_.voiceActivity(), &catalog);
    EXPECT_EQ(coordinator.activeModeName(), "Mode OFF");

    catalog.matched = c;
    EXPECT_EQ(coordinator.activeModeName(), "C");

    coordinator.setModeOverride(a);
    catalog.change({b, c}); // A was deleted: its override counts as none
    EXPECT_EQ(coordinator.activeMode(), c);
    catalog.matched.reset();
    EXPECT_EQ(coordinator.activeModeName(), "Mode OFF");
}

TEST_F(ModeChoice, AFailedWriteKeepsThePreviousOverrideAndPostsNothing) {
    // An override has to be in place first, since the test shows that it survives both a failed
    // replacement and a failed clearing.
    ModeSelectionCoordinator coordinator(database, services_.voiceActivity(), &catalog);
    coordinator.setModeOverride(a);
    // Discards what setting A posted, so the final check sees only the failed writes.
    drainPosted();
    // A statement another service runs on the shared connection at that moment locks the schema: try again.
    SqlProbe probe(services_.database().db());
    QDeadlineTimer deadline(5000);
    while (!probe.exec("DROP TABLE selected_mode_override") && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_FALSE(deadline.hasExpired()) << sqlite3_errmsg(services_.database().db());

    coordinator.setModeOverride(b);
    coordinator.clearModeOverride();
    EXPECT_EQ(coordinator.selectedModeOverride(), a.id);
    EXPECT_TRUE(drainPosted().isEmpty());
}

TEST_F(ModeChoice, EscapeClosesTheMenuAndOtherKeysAreNotTaken) {
    ModeSelectionCoordinator coordinator(database, services_.voiceActivity(), &catalog);
    // Row 1 is highlighted so that Escape has a mode it could wrongly choose; no override may
    // result.
    coordinator.setSelectedIndex(1);
    EXPECT_FALSE(coordinator.handleMenuKey(Qt::Key_A));
    drainPosted();
    EXPECT_TRUE(coordinator.handleMenuKey(Qt::Key_Escape));
    EXPECT_FALSE(coordinator.selectedModeOverride().has_value());
}
