/*
 * Tests AppCoordinatorLink with a real AppCoordinator built on a fake recorder, feedback, delivery
 * and engines. One test sets states on the coordinator and looks for them in the link and in a
 * MainView. The other emits the coordinator's requests and records the notifications and main
 * window calls that come out. Both make TestServices first, because the shared defaults and
 * notification centre come from it.
 */
#include "app/AppCoordinatorLink.h"
#include "ShellDoubles.h"
#include "app/MainView.h"
#include "app/OpenMainWindowHandler.h"
#include "app/SidebarTab.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/AppCoordinator.h"
#include "session/DictationFakes.h"
#include "support/TestServices.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(AppCoordinatorLink, ThePopoverFollowsTheRealCoordinatorsState) {
    // Locals are destroyed in reverse order, so the view goes before the link it points to, and
    // the link before the fakes and the clock.
    TestServices services{AppServices::Layer::platform};
    FakeClock clock;
    FakeRecorder recorder;
    FakeFeedback feedback;
    FakeDelivery delivery{clock};
    FakeEngines engines;
    UserDefaults& defaults = UserDefaults::shared();
    AppCoordinatorLink link(std::make_unique<AppCoordinator>(
        AppCoordinator::Services{recorder, feedback, delivery, engines, nullptr}, clock, defaults));
    InertHotkeyRegistrar hotkeys{defaults};
    MemoryPasteboard pasteboard;
    MainView view(MainView::Services{hotkeys, pasteboard, nullptr, {}});
    view.setCoordinator(&link);
    // isVisible() is true only if the parents are shown too, so the view must be on screen before
    // the section is checked.
    view.show();

    // No event loop runs between a state change and its checks, so the change has to reach the
    // view within the call.
    link.coordinator().setAppState(AppState::success("Delivered text"));
    EXPECT_EQ(link.appState(), AppState::success("Delivered text"));
    EXPECT_TRUE(view.transcriptSection()->isVisible());
    EXPECT_EQ(view.transcriptLabel()->text(), "Delivered text");
    link.coordinator().setAppState(AppState::idle());
    EXPECT_FALSE(view.transcriptSection()->isVisible());
}

// The session names screens; the shell turns them into its tabs and brings the window forward.
TEST(AppCoordinatorLink, SessionRequestsBecomeTheShellsNavigation) {
    TestServices services{AppServices::Layer::platform};
    FakeClock clock;
    FakeRecorder recorder;
    FakeFeedback feedback;
    FakeDelivery delivery{clock};
    FakeEngines engines;
    AppCoordinatorLink link(std::make_unique<AppCoordinator>(
        AppCoordinator::Services{recorder, feedback, delivery, engines, nullptr}, clock,
        UserDefaults::shared()));
    QObject receiver;
    QList<std::optional<SidebarTab>> tabs;
    // The list holds optionals so that a notification whose object names no tab would appear as an
    // empty entry and fail the comparison.
    NotificationCenter::shared().addObserver(
        Notifications::navigateToTab, &receiver,
        [&](const Notification& n) { tabs << SidebarTabs::fromObject(n.object); });
    int opened = 0;
    openMainWindowHandler() = [&] { ++opened; };

    Q_EMIT link.coordinator().mainWindowRequested();
    for (DictationScreen screen :
         {DictationScreen::notes, DictationScreen::tasks, DictationScreen::tools, DictationScreen::settings})
        Q_EMIT link.coordinator().screenRequested(screen);
    // The handler outlives this test but refers to the local counter, so it is cleared before that
    // goes out of scope.
    openMainWindowHandler() = nullptr;

    // Only mainWindowRequested calls the handler; the four screen requests leave the count at 1.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(tabs, (QList<std::optional<SidebarTab>>{SidebarTab::notesV4, SidebarTab::tasks,
                                                      SidebarTab::tools, SidebarTab::localTranscription}));
}

} // namespace
