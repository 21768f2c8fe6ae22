#include "app/AppCoordinatorLink.h"
#include "ShellDoubles.h"
#include "app/MainView.h"
#include "platform/UserDefaults.h"
#include "session/AppCoordinator.h"
#include "session/DictationFakes.h"
#include "support/TestServices.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(AppCoordinatorLink, ThePopoverFollowsTheRealCoordinatorsState) {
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
    view.show();

    link.coordinator().setAppState(AppState::success("Delivered text"));
    EXPECT_EQ(link.appState(), AppState::success("Delivered text"));
    EXPECT_TRUE(view.transcriptSection()->isVisible());
    EXPECT_EQ(view.transcriptLabel()->text(), "Delivered text");
    link.coordinator().setAppState(AppState::idle());
    EXPECT_FALSE(view.transcriptSection()->isVisible());
}

} // namespace
