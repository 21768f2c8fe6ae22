/*
 * Drives the tray controller the way the desktop and the rest of the program do, by icon
 * activations, menu actions and posted notifications, and reads the outcome from its menu,
 * popover, panel and tint. Preferences live in a temporary file and copied text in memory, so a
 * test can prepare the one and inspect the other. Controller timers follow a fake clock that moves
 * only when a test advances it, while fades and history work need the real event loop, hence the
 * waits. Saved state that matters at start has to be written before the controller is built.
 */
#include "app/StatusBarController.h"
#include "ShellDoubles.h"
#include "app/MainView.h"
#include "core/Notifications.h"
#include "history/LocalTranscriptionManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/TestServices.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the controller, declared last, goes while the
// preferences, clipboard, clock and coordinator it was given still exist. For the same reason the
// folder is declared before the preferences file inside it.
struct TrayFixture : ::testing::Test {
    TestServices services_{AppServices::Layer::platform};
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};
    InertHotkeyRegistrar hotkeys{defaults};
    MemoryPasteboard pasteboard;
    FakeClock clock;
    FakeCoordinator coordinatorObject;
    // Null unless a test sets it. The controller gets a function that reads this pointer at each
    // call, not the pointer itself.
    DictationCoordinator* coordinator = nullptr;
    int toggles = 0;
    QObject receiver;
    std::unique_ptr<StatusBarController> controller;

    void SetUp() override {
        NotificationCenter::shared().addObserver(Notifications::toggleRecordingRequest, &receiver,
                                                 [this](const Notification&) { ++toggles; });
    }

    void build() {
        // A second call plays a restart on the same preferences. The new controller is constructed
        // before the old one is destroyed, so for a moment both exist.
        controller = std::make_unique<StatusBarController>(StatusBarController::Dependencies{
            defaults, pasteboard, clock,
            [this] {
                return new MainView(MainView::Services{hotkeys, pasteboard, nullptr, {}});
            },
            [this] { return coordinator; }});
    }

    QStringList menuTexts() const {
        QStringList out;
        for (QAction* action : controller->statusBarMenu()->actions())
            out << (action->isSeparator() ? QString("-") : action->text());
        return out;
    }

    static void post(QLatin1String name, const QVariantMap& info) {
        // Tests check the result right after posting, so they rely on observers having run by the
        // time this returns.
        NotificationCenter::shared().post(name, nullptr, info);
    }
};

TEST_F(TrayFixture, TheMenuOffersShowRecordingLastTranscriptionAndQuit) {
    build();
    EXPECT_EQ(menuTexts(), QStringList({"Show Corvellan", "Start Recording", "-", "Last Transcription: None",
                                        "-", "Quit"}));
    EXPECT_FALSE(controller->transcriptionMenuItem()->isEnabled());
    EXPECT_EQ(controller->statusBarMenu()->actions().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    controller->statusBarMenu()->actions().at(1)->trigger();
    // The menu entry asks for recording through a notification, which the fixture's observer
    // counts; no recorder is involved.
    EXPECT_EQ(toggles, 1);
}

TEST_F(TrayFixture, ALeftClickTogglesThePopoverAndShowCorvellanOpensIt) {
    build();
    controller->handleActivation(QSystemTrayIcon::Trigger);
    ASSERT_NE(controller->popover(), nullptr);
    EXPECT_TRUE(controller->popover()->isVisible());
    EXPECT_NE(controller->popover()->findChild<MainView*>(), nullptr);
    controller->handleActivation(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(controller->popover()->isVisible());

    // Gets past the short time after a close in which a click does not reopen the popover.
    clock.advance(1000);
    controller->statusBarMenu()->actions().at(0)->trigger();
    EXPECT_TRUE(controller->popover()->isVisible());
}

// A click on the icon while the popover is open can close it as an outside click and then still
// arrive as an activation. No fake time passes between hide() and the next activation, so that
// click is taken as the closing one; 1000 ms later a click counts as new.
TEST_F(TrayFixture, TheClickThatClosedThePopoverDoesNotOpenItAgain) {
    build();
    controller->handleActivation(QSystemTrayIcon::Trigger);
    controller->popover()->hide(); // a click outside closed it
    controller->handleActivation(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(controller->popover()->isVisible());
    clock.advance(1000);
    controller->handleActivation(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(controller->popover()->isVisible());
}

TEST_F(TrayFixture, ARightClickPopsUpTheMenuNeverThePopover) {
    build();
    controller->handleActivation(QSystemTrayIcon::Context);
    EXPECT_TRUE(controller->statusBarMenu()->isVisible());
    // Still null rather than hidden: the popover is not made until something opens it.
    EXPECT_EQ(controller->popover(), nullptr);
    controller->statusBarMenu()->hide();
}

TEST_F(TrayFixture, EachTranscriptBecomesTheLastTranscriptionWithACopyAction) {
    build();
    post(Notifications::transcriptionReceived, {{"text", ""}});
    // A QVariant holding 42 would convert to the text "42", so this passes only if the type itself
    // is checked.
    post(Notifications::transcriptionReceived, {{"text", 42}});
    EXPECT_EQ(controller->transcriptionMenuItem()->text(), "Last Transcription: None");

    post(Notifications::transcriptionReceived, {{"text", "Hello"}, {"duration", 1.5}});
    EXPECT_EQ(controller->transcriptionMenuItem()->text(), "Last Transcription: Hello");
    EXPECT_TRUE(controller->transcriptionMenuItem()->isEnabled());
    // This transcript starts with the menu entry's own label. Deriving the copied text by removing
    // that label from the entry could yield just "nested".
    post(Notifications::transcriptionReceived, {{"text", "Last Transcription: nested"}});
    QMenu* submenu = controller->transcriptionMenuItem()->menu();
    ASSERT_NE(submenu, nullptr);
    // The second transcript replaces the submenu's content; a leftover action from "Hello" would
    // make this 2.
    ASSERT_EQ(submenu->actions().size(), 1);
    EXPECT_EQ(submenu->actions().at(0)->text(), "Copy");
    submenu->actions().at(0)->trigger();
    EXPECT_EQ(pasteboard.text(), "Last Transcription: nested");
}

// A transcript is menu text as the user said it: its "&" is no shortcut key, a tab no shortcut column, and a
// long one is cut with "…" to a menu's width; Copy still copies the whole of it.
TEST_F(TrayFixture, TheLastTranscriptionShowsTheTranscriptAsTypedOnOneShortLine) {
    build();
    // 18 characters and then 20 times 15 make 318, far too long for one menu entry.
    const QString transcript =
        QStringLiteral("<b>R&D</b>\t&lt; Co") + QString(" and more words").repeated(20);
    post(Notifications::transcriptionReceived, {{"text", transcript}});
    QString shown = controller->transcriptionMenuItem()->text();
    EXPECT_FALSE(shown.contains('\t'));
    // Menu text writes a literal "&" as "&&", so "R&&D" is turned back into "R&D" before comparing
    // and measuring what the user sees.
    shown.replace("&&", "&");
    EXPECT_TRUE(shown.startsWith("Last Transcription: <b>R&D</b> &lt; Co and more")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(QFontMetrics(controller->statusBarMenu()->font()).horizontalAdvance(shown), 600);
    EXPECT_EQ(controller->transcriptionMenuItem()->toolTip(), transcript);
    controller->transcriptionMenuItem()->menu()->actions().at(0)->trigger();
    EXPECT_EQ(pasteboard.text(), transcript);
}

TEST_F(TrayFixture, RecordingPulsesTheIconRedUntilItStops) {
    build();
    // As a QVariant the text "yes" converts to true, so staying idle shows that only a real
    // boolean is accepted.
    post(Notifications::recordingStateChanged, {{"isRecording", "yes"}});
    EXPECT_FALSE(controller->isRecording());

    post(Notifications::recordingStateChanged, {{"isRecording", true}});
    EXPECT_EQ(controller->recordingAction()->text(), "Stop Recording");
    EXPECT_EQ(controller->tintAlpha(), 1.0);
    // Each tick changes the tint over half a second.
    clock.advance(1000);
    // Advancing the fake clock fires the tick, but the fade itself runs in real time. Exact
    // comparison works because the fade ends on its target value, and both 0.5 and 1.0 are exact
    // doubles.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->tintAlpha() == 0.5; }, 5000));
    clock.advance(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->tintAlpha() == 1.0; }, 5000));

    post(Notifications::recordingStateChanged, {{"isRecording", false}});
    EXPECT_EQ(controller->recordingAction()->text(), "Start Recording");
    // No tint at all, as opposed to a tint of alpha 0. The timer has to be gone too, or the pulse
    // would go on ticking after the recording.
    EXPECT_EQ(controller->tintAlpha(), std::nullopt);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(TrayFixture, ADetachedPanelComesBackWhereItWasClosed) {
    coordinator = &coordinatorObject;
    build();
    controller->showDetachedPanel();
    ASSERT_NE(controller->panelWindow(), nullptr);
    EXPECT_TRUE(controller->isDetached());
    EXPECT_TRUE(defaults.boolValue("IsPanelDetached"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Inside the usable screen area, so the saved place is accepted, and near its corner, so it
    // cannot be mistaken for the centred fallback.
    const QPoint where = available.topLeft() + QPoint(30, 40);
    controller->panelWindow()->move(where);
    controller->panelWindow()->close();
    EXPECT_FALSE(controller->isDetached());
    // The fallback is true, so false proves that closing wrote the key and did not merely leave it
    // missing.
    EXPECT_FALSE(defaults.boolValue("IsPanelDetached", true));

    // The next start reopens it a second later at the saved place.
    defaults.setValue("IsPanelDetached", true);
    build();
    EXPECT_EQ(controller->panelWindow(), nullptr);
    clock.advance(1000);
    ASSERT_NE(controller->panelWindow(), nullptr);
    EXPECT_EQ(controller->panelWindow()->pos(), where);
    // In detached mode a click brings the panel forward instead of a popover.
    controller->handleActivation(QSystemTrayIcon::Trigger);
    EXPECT_EQ(controller->popover(), nullptr);
}

TEST_F(TrayFixture, AnUnreadableOrOffScreenSavedFrameCentresThePanel) {
    coordinator = &coordinatorObject;
    build();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The position lies far off the screen while the size is an ordinary one, so the position
    // alone triggers the fallback.
    defaults.setValue("DetachablePanelPosition", QByteArray("{\"x\": 90000, \"y\": 90000}"));
    defaults.setValue("DetachablePanelSize", QByteArray("{\"width\": 400, \"height\": 500}"));
    controller->showDetachedPanel();
    // Halving whole pixels can shift the centre by one on each axis, which adds up to a Manhattan
    // distance of 2.
    EXPECT_LE((controller->panelWindow()->geometry().center() - available.center()).manhattanLength(), 2);
    controller->panelWindow()->close();

    // Written after close(), because closing stores the panel's current place and would overwrite
    // these bytes.
    defaults.setValue("DetachablePanelPosition", QByteArray("\x01garbage"));
    testing::internal::CaptureStdout();
    controller->showDetachedPanel();
    const std::string output = testing::internal::GetCapturedStdout();
    // rfind() with position 0 tests for a prefix; the reason that follows it is left open.
    EXPECT_EQ(output.rfind("Error restoring window position/size: ", 0), 0u) << output;
    EXPECT_LE((controller->panelWindow()->geometry().center() - available.center()).manhattanLength(), 2);
}

TEST_F(TrayFixture, WithoutACoordinatorNoPanelIsShown) {
    build();
    controller->showDetachedPanel();
    EXPECT_EQ(controller->panelWindow(), nullptr);
    EXPECT_FALSE(controller->isDetached());
}

} // namespace

namespace {

// At start the tray's last transcription is the newest one in the history, until this run dictates one.
TEST(TrayAtStart, TheLastTranscriptionComesFromTheHistoryUntilANewOneArrives) {
    TestServices services{AppServices::Layer::engines};
    LocalTranscriptionManager& history = services.localHistory();
    // A day ahead, so this entry sorts as newer than one saved at the present time.
    const QDateTime later = QDateTime::currentDateTime().addDays(1);
    QFuture<LocalTranscriptionManager::Result> saved = history.saveTranscription(
        {.id = QUuid::createUuid(), .text = "Newest words", .createdAt = later, .updatedAt = later});
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.isFinished(); }, 10000));
    ASSERT_TRUE(saved.result().has_value());
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};
    MemoryPasteboard pasteboard;
    FakeClock clock;
    // Both factories stay empty because no popover or panel is opened here. The history comes
    // last, and the fixture above leaves it out.
    StatusBarController tray({defaults, pasteboard, clock, {}, {}, &history});
    EXPECT_EQ(tray.transcriptionMenuItem()->text(), "Last Transcription: Newest words");
    EXPECT_TRUE(tray.transcriptionMenuItem()->isEnabled());

    NotificationCenter::shared().post(Notifications::transcriptionReceived, nullptr, {{"text", "Just now"}});
    history.loadTranscriptions(); // a reload of the history does not take its place
    // The entry is checked only once the reload has ended, when the history again offers "Newest
    // words" as its latest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history.isLoading(); }, 10000));
    EXPECT_EQ(tray.transcriptionMenuItem()->text(), "Last Transcription: Just now");
}

} // namespace
