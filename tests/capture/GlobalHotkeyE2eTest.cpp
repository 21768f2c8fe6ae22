// A global shortcut grabbed on the real X server fires once on press and once on release, also when the
// key is held long enough for the server to repeat it, and also when the shortcut is bound again while
// the key is down (the program does so each time it comes to the front).
#include "app/AppServices.h"
#include "capture/KeyboardShortcutService.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/x11/X11HotkeyRegistrar.h"
#include "session/ShortcutDictationHotkeys.h"
#include "support/DesktopHelpers.h"
#include "support/RecordingLoggingService.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace {

// Counts the key presses the server delivers for grabbed keys, repeats included.
class KeyPressCounter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & ~0x80) == XCB_KEY_PRESS)
            ++presses;
        return false;
    }
    int presses = 0;
};

struct HoldCase {
    const char* name;
    int holdMs;
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

class GlobalHotkey : public ::testing::TestWithParam<HoldCase> {
protected:
    AppServices services{AppServices::Layer::platform};
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("corvellan.conf")};
    X11HotkeyRegistrar registrar{defaults};
    RecordingLoggingService log;
    KeyboardShortcutService service{registrar, Clock::system(), log, NotificationCenter::shared()};
};

TEST_P(GlobalHotkey, FiresPressAndReleaseOnceEach) {
    int presses = 0;
    int releases = 0;
    service.registerHoldToRecordShortcut([&] { ++presses; }, [&] { ++releases; });
    ASSERT_EQ(log.lines.filter("registered successfully").size(), 1) << "the Super+period grab was refused";
    KeyPressCounter counter;
    QCoreApplication::instance()->installNativeEventFilter(&counter);

    ASSERT_TRUE(runProgram("xdotool", {"keydown", "super+period"}).succeeded());
    QTest::qWait(GetParam().holdMs);
    ASSERT_TRUE(runProgram("xdotool", {"keyup", "super+period"}).succeeded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases > 0; }, 5000));
    QTest::qWait(300); // anything late would show now

    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    if (GetParam().holdMs > 1000) {
        EXPECT_GT(counter.presses, 1)
            << "the server did not repeat the held key, so this case proves nothing";
    }
    QCoreApplication::instance()->removeNativeEventFilter(&counter);
}

INSTANTIATE_TEST_SUITE_P(Holds, GlobalHotkey,
                         ::testing::Values(HoldCase{"brief", 150}, HoldCase{"pastAutoRepeat", 1800}),
                         [](const auto& info) { return std::string(info.param.name); });

class GlobalHotkeyBoundAgain : public GlobalHotkey {};

// As the dictation does when the program is activated: hold to record is let go in the registrar and
// registered again with its actions.
TEST_P(GlobalHotkeyBoundAgain, WhileTheKeyIsDownKeepsItHeldUntilItsRelease) {
    ShortcutDictationHotkeys hotkeys(service);
    QStringList events;
    hotkeys.registerShortcut(
        DictationShortcut::holdToRecord, [&] { events << "press"; }, [&] { events << "release"; });
    ASSERT_EQ(log.lines.filter("registered successfully").size(), 1) << "the Super+period grab was refused";

    ASSERT_TRUE(runProgram("xdotool", {"keydown", "super+period"}).succeeded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 5000));
    hotkeys.releaseHoldToRecord();
    hotkeys.registerShortcut(
        DictationShortcut::holdToRecord, [&] { events << "press again"; },
        [&] { events << "release again"; });
    QTest::qWait(GetParam().holdMs);
    ASSERT_TRUE(runProgram("xdotool", {"keyup", "super+period"}).succeeded());
    (void)QTest::qWaitFor([&] { return events.size() > 1; }, 3000);
    QTest::qWait(300); // anything late would show now

    EXPECT_EQ(events, QStringList({"press", "release again"}));
}

INSTANTIATE_TEST_SUITE_P(Holds, GlobalHotkeyBoundAgain,
                         ::testing::Values(HoldCase{"releasedAtOnce", 0}, HoldCase{"pastAutoRepeat", 1800}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
