// The recording indicator floats over another application without taking its keyboard focus.
#include "app/AppServices.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "support/DesktopHelpers.h"
#include "support/TextTarget.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(RecordingIndicator, ShowingItLeavesTheKeyboardFocusWithTheTargetAndEscapeCancelsOnlyMeanwhile) {
    AppServices services{AppServices::Layer::capture};
    TextTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus());
    int cancels = 0;
    QObject receiver;
    // The observer counts only requests whose userCancelled is true, so a toggle request without
    // that mark is not taken for an Escape press.
    NotificationCenter::shared().addObserver(Notifications::toggleRecordingRequest, &receiver,
                                             [&](const Notification& n) {
                                                 if (n.userInfo.value("userCancelled").toBool())
                                                     ++cancels;
                                             });

    UnifiedRecordingIndicatorWindow& indicator = services.indicator();
    indicator.show(true, false, false);
    // The window pointer is tested before its visibility because there may be no window yet.
    // Typing before it is on screen would prove nothing about the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicator.window() && indicator.window()->isVisible(); }, 5000));
    // The keys go on to the other program, the indicator never took the focus.
    ASSERT_TRUE(runProgram("xdotool", {"type", "--delay", "20", "abc"}).succeeded());
    EXPECT_TRUE(target.waitForText("abc")) << target.text().toStdString();
    EXPECT_FALSE(indicator.window()->isActiveWindow());
    // The target still has the focus here, so a cancel has to come from the global grab and not
    // from a key event sent to the indicator's window.
    ASSERT_TRUE(runProgram("xdotool", {"key", "Escape"}).succeeded());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cancels == 1; }, 3000));

    indicator.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !indicator.window()->isVisible(); }, 5000));
    ASSERT_TRUE(runProgram("xdotool", {"key", "Escape"}).succeeded());
    // A cancel that must not come cannot be waited for, so a fixed pause gives a late one time to
    // raise the count.
    QTest::qWait(300);
    EXPECT_EQ(cancels, 1) << "Escape belongs to the other applications again";
}
