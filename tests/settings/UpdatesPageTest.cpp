/*
 * Drives the updates settings page through an update manager whose updater is scripted, so that a
 * test decides when each check ends and with what result. A check goes from the page to the
 * manager and on to the updater, where its callback waits in a queue until the test answers it;
 * the page's status, texts and buttons are then compared. The queue is first in, first out, so
 * answers have to be given in the order the checks were made.
 */
#include "app/UpdateManager.h"
#include "app/settings/SettingsWidgets.h"
#include "app/settings/UpdatesSettingsView.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "support/TestServices.h"
#include "ui/AccentSwitchToggle.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A feed whose answers the test gives, one per check, in the order the checks were made.
class ScriptedUpdater final : public Updater {
public:
    bool configured = true;
    bool isConfigured() const override { return configured; }
    // Stores the callback and returns without an answer, which keeps the page in its checking
    // state for as long as the test wants to look at it.
    void check(std::function<void(const Result&)> done) override { pending << std::move(done); }
    // Takes the oldest callback out of the queue before running it, so a check started from inside
    // the callback is simply appended. The queue must not be empty: takeFirst() requires an
    // element.
    void answer(const Result& result) { pending.takeFirst()(result); }
    QList<std::function<void(const Result&)>> pending;
};

struct UpdatesPage : ::testing::Test {
    TestServices services_{AppServices::Layer::platform};
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};
    ScriptedUpdater updater;
    int syncs = 0;
    int alerts = 0;
    // Has to stay below updater, defaults and syncs: members are built in the order of
    // declaration, and the manager gets hold of all three here. Its construction already leaves
    // one check pending.
    UpdateManager manager{updater, defaults, [this] { ++syncs; }};
    Workspace& workspace = services_.workspace();

    void SetUp() override {
        // Dropped without an answer, so the first callback a test finds in the queue belongs to
        // its own page.
        updater.pending.clear(); // the launch's background check
        QObject::connect(&manager, &UpdateManager::checkFinished, [this] { ++alerts; });
    }
};

TEST_F(UpdatesPage, ShowsTheRealOutcomeOfEachCheckAndNoAlert) {
    UpdatesSettingsView page(UpdatesSettingsView::Services{manager, workspace});
    EXPECT_EQ(page.statusTitle(), "You're up to date!");
    EXPECT_EQ(page.statusDetail(), ""); // no check yet on this page
    // Showing the page is enough to start a check, without a press of the button.
    page.show();
    EXPECT_EQ(page.status(), UpdatesSettingsView::Status::checking);
    EXPECT_EQ(page.statusTitle(), "Checking for updates...");
    EXPECT_FALSE(page.checkButton()->isEnabled());
    EXPECT_EQ(page.checkButton()->text(), "Checking...");
    ASSERT_EQ(updater.pending.size(), 1);

    updater.answer(std::unexpected(UpdateCheckError(UpdateCheckError::notConfigured)));
    EXPECT_EQ(page.statusTitle(), "Unable to check for updates");
    EXPECT_EQ(page.statusDetail(), UpdateCheckError(UpdateCheckError::notConfigured).description());
    // The clicks below depend on this: click() does nothing on a disabled button.
    EXPECT_TRUE(page.checkButton()->isEnabled());

    page.checkButton()->click();
    updater.answer(std::optional<AvailableUpdate>(AvailableUpdate{"2.0.0", QUrl("https://example.org/get")}));
    EXPECT_EQ(page.statusTitle(), "Update Available!");
    EXPECT_EQ(page.statusDetail(), "Version 2.0.0 is ready to install");
    page.installUpdate();
    EXPECT_EQ(*services_.platform().openedUrls, QList<QUrl>{QUrl("https://example.org/get")});

    page.checkButton()->click();
    updater.answer(std::optional<AvailableUpdate>());
    EXPECT_EQ(page.statusTitle(), "You're up to date!");
    EXPECT_TRUE(page.statusDetail().startsWith("Last checked: "));
    EXPECT_TRUE(page.lastCheckDate().has_value());
    // Three answers went through the manager and none raised checkFinished, so a check made by the
    // page reports on the page alone.
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(syncs, 1 + 3); // the launch, then every check of the page
}

TEST_F(UpdatesPage, AnswersToOlderChecksAndToAClosedPageAreDropped) {
    {
        UpdatesSettingsView closed(UpdatesSettingsView::Services{manager, workspace});
        closed.show();
    }
    UpdatesSettingsView page(UpdatesSettingsView::Services{manager, workspace});
    page.show();
    // One callback per page. The first belongs to a page that is already destroyed, so answering
    // it must neither reach that object nor end the check of the live page.
    ASSERT_EQ(updater.pending.size(), 2);
    updater.answer(std::unexpected(UpdateCheckError(UpdateCheckError::unreachable))); // the closed page's
    EXPECT_EQ(page.status(), UpdatesSettingsView::Status::checking);
    updater.answer(std::optional<AvailableUpdate>());
    EXPECT_EQ(page.status(), UpdatesSettingsView::Status::upToDate);
}

TEST_F(UpdatesPage, TheSwitchIsTheManagersFlagAndTheBuildNumberFallsBackToUnknown) {
    UpdatesSettingsView page(UpdatesSettingsView::Services{manager, workspace});
    // Turned off before the page is shown, so a toggle that starts on would show that it does not
    // read the manager. The click then has to carry the change the other way.
    manager.setAutomaticallyChecksForUpdates(false);
    page.show();
    EXPECT_FALSE(page.automaticToggle()->isOn());
    page.automaticToggle()->switchButton()->click();
    EXPECT_TRUE(manager.automaticallyChecksForUpdates());
    EXPECT_EQ(UpdatesSettingsView::version(), CORVELLAN_VERSION);
    EXPECT_EQ(UpdatesSettingsView::buildNumber(), "Unknown"); // the test build names none
    EXPECT_EQ(UpdatesSettingsView::versionText(), QStringLiteral("Version ") + CORVELLAN_VERSION);
}

TEST_F(UpdatesPage, ABuildWithoutAFeedSaysUpdatesComeThroughThePackageManagerAndAsksNothing) {
    // The manager was built while this was still true, so the page's state has to come from a
    // later look at the updater.
    updater.configured = false;
    UpdatesSettingsView page(UpdatesSettingsView::Services{manager, workspace});
    page.show();
    EXPECT_EQ(page.status(), UpdatesSettingsView::Status::packageManaged);
    EXPECT_EQ(page.statusTitle(), "Updates come through your package manager");
    EXPECT_TRUE(updater.pending.isEmpty());
    EXPECT_FALSE(page.checkButton()->isVisible());
    EXPECT_FALSE(page.automaticToggle()->isVisible()); // it would switch nothing
}

} // namespace
