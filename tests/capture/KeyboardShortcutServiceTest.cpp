/*
 * Drives the shortcut service through a fake registrar and a clock moved by hand, so presses,
 * releases and debounce intervals are exact and no real key is grabbed. Callbacks count what the
 * service lets through, while the grabs and the stored combinations are read from the registrar.
 * Keys are pressed either as a combination or by the shortcut's name, and both ways have to end in
 * the same callbacks.
 */
#include "CaptureFixture.h"

#include "capture/KeyboardShortcutService.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "support/FakeHotkeyRegistrar.h"

#include <QSignalSpy>

namespace {

const KeyCombination superPeriod{Qt::Key_Period, Qt::MetaModifier};
const KeyCombination escape{Qt::Key_Escape, Qt::NoModifier};
const KeyCombination ctrlE{Qt::Key_E, Qt::ControlModifier};
const KeyCombination ctrlA{Qt::Key_A, Qt::ControlModifier};

class KeyboardShortcutServiceTest : public CaptureFixture {
protected:
    // Each test makes the service itself because construction already stores a default for hold to
    // record. A combination that has to survive this, or a refusal, can be put into the registrar
    // first.
    std::unique_ptr<KeyboardShortcutService> makeService() {
        return std::make_unique<KeyboardShortcutService>(registrar, clock, log, NotificationCenter::shared());
    }

    FakeHotkeyRegistrar registrar{defaults};
    int presses = 0;
    int releases = 0;
};

TEST_F(KeyboardShortcutServiceTest, AFirstStartStoresSuperPeriodForHoldToRecordAndNothingElse) {
    auto service = makeService();
    EXPECT_EQ(registrar.shortcut(KeyboardShortcutService::holdToRecord), std::optional(superPeriod));
    EXPECT_EQ(defaults.stringValue(HotkeyRegistrar::storageKey("holdToRecord")), "Meta+.");
    // No default may appear under these names. Cancel is among them because its Escape is stored
    // only when registerCancelRecordingShortcut is called.
    for (const char* name :
         {KeyboardShortcutService::holdToRecordSecondaryLanguage, KeyboardShortcutService::triggerTolvaEdit,
          KeyboardShortcutService::cancelRecording})
        EXPECT_FALSE(registrar.shortcut(name)) << name;
}

TEST_F(KeyboardShortcutServiceTest, AShortcutTheUserRecordedSurvivesARestart) {
    registrar.setShortcut(KeyboardShortcutService::holdToRecord, ctrlE);
    auto service = makeService();
    // The second registrar shares only the stored defaults with the first, so it can know Ctrl+E
    // only if that was written there and the new service did not replace it with Super+period.
    FakeHotkeyRegistrar restarted(defaults);
    EXPECT_EQ(restarted.shortcut(KeyboardShortcutService::holdToRecord), std::optional(ctrlE));
}

TEST_F(KeyboardShortcutServiceTest, KeyDownsAreDebouncedKeyUpsAreNot) {
    auto service = makeService();
    service->registerHoldToRecordShortcut([&] { ++presses; }, [&] { ++releases; });
    ASSERT_TRUE(registrar.isGrabbed(superPeriod));

    // The press at 0 ms counts and the one at 50 ms is dropped, but both releases go through. A
    // swallowed release would leave a hold without its end.
    registrar.press(superPeriod);
    registrar.release(superPeriod);
    clock.advance(50);
    registrar.press(superPeriod);
    registrar.release(superPeriod);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 2);

    // This press comes 150 ms after the accepted one and 100 ms after the dropped one, which is
    // late enough to count.
    clock.advance(100);
    registrar.press(superPeriod);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(log.lines.filter("Hold-to-record shortcut registered successfully").size(), 1);
}

TEST_F(KeyboardShortcutServiceTest, AHeldKeyThatRepeatsPressesOnce) {
    auto service = makeService();
    service->registerHoldToRecordShortcut([&] { ++presses; }, [&] { ++releases; });
    // The presses are 200 ms apart, longer than the gap that already passes the debounce in the
    // test above. Only the knowledge that the key is still held can keep the count at one.
    for (int repeat = 0; repeat < 10; ++repeat) {
        registrar.press(superPeriod);
        clock.advance(200);
    }
    registrar.release(superPeriod);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
}

TEST_F(KeyboardShortcutServiceTest, DifferentShortcutsDoNotDebounceEachOther) {
    registrar.setShortcut(KeyboardShortcutService::triggerTolvaEdit, ctrlE);
    registrar.setShortcut(KeyboardShortcutService::triggerTolvaAssistant, ctrlA);
    auto service = makeService();
    int edits = 0;
    int assists = 0;
    service->registerTolvaAssistantShortcut([&] { ++assists; }, {});
    service->registerTolvaEditShortcut([&] { ++edits; }, {});
    registrar.press(ctrlA);
    // A second press of the same key after 50 ms would be dropped. Both actions run here, so the
    // time of the last press has to be kept for each shortcut on its own.
    clock.advance(50);
    registrar.press(ctrlE);
    EXPECT_EQ(assists, 1);
    EXPECT_EQ(edits, 1);
}

TEST_F(KeyboardShortcutServiceTest, ASecondRegistrationKeepsTheFirstActions) {
    auto service = makeService();
    int second = 0;
    service->registerHoldToRecordShortcut([&] { ++presses; }, {});
    service->registerHoldToRecordShortcut([&] { ++second; }, {});
    registrar.press(superPeriod);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(KeyboardShortcutServiceTest, EscapeIsGrabbedOnlyWhileTheIndicatorAsksForIt) {
    auto service = makeService();
    int cancels = 0;
    service->registerCancelRecordingShortcut([&] { ++cancels; });
    EXPECT_EQ(registrar.shortcut(KeyboardShortcutService::cancelRecording), std::optional(escape));
    EXPECT_FALSE(registrar.isGrabbed(escape)) << "Escape must keep working in other applications";

    service->setCancelShortcutActive(true);
    EXPECT_TRUE(registrar.isGrabbed(escape));
    registrar.press(escape);
    registrar.release(escape);
    EXPECT_EQ(cancels, 1);

    service->setCancelShortcutActive(false);
    EXPECT_FALSE(registrar.isGrabbed(escape));
}

// Commands from a second launch (a compositor's key binding) go through the same door as the key.
TEST_F(KeyboardShortcutServiceTest, CommandsActAsTheKeyDebouncedAndOnlyWhileEnabled) {
    auto service = makeService();
    int cancels = 0;
    service->registerCancelRecordingShortcut([&] { ++cancels; });
    const QString hold = KeyboardShortcutService::holdToRecord;
    const QString cancel = KeyboardShortcutService::cancelRecording;
    registrar.press(hold);
    EXPECT_EQ(presses, 0) << "not registered yet";

    service->registerHoldToRecordShortcut([&] { ++presses; }, [&] { ++releases; });
    // The second press and the second release change nothing, so a command sent twice neither
    // starts nor ends a hold twice.
    registrar.press(hold);
    registrar.press(hold);
    EXPECT_TRUE(registrar.isHeld(hold));
    registrar.release(hold);
    registrar.release(hold);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(registrar.isHeld(hold));

    clock.advance(50);
    // The press is too early to run its action, yet it still marks the shortcut as held. That is
    // why the release by name gets through: releases goes from 1 to 2 while presses stays at 1.
    registrar.press(superPeriod); // the key itself, within the debounce of the command
    registrar.release(hold);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 2);

    registrar.press(cancel);
    registrar.release(cancel);
    EXPECT_EQ(cancels, 0) << "Escape is not active while no indicator shows";
    service->setCancelShortcutActive(true);
    registrar.press(cancel);
    registrar.release(cancel);
    EXPECT_EQ(cancels, 1);
}

TEST_F(KeyboardShortcutServiceTest, AGrabTheServerRefusesIsReportedNotLoggedAsSuccess) {
    // The refusal has to be in place before the registration, which is when the grab is tried.
    registrar.refused.insert(superPeriod);
    QList<QVariantMap> shown;
    QObject receiver;
    NotificationCenter::shared().addObserver(Notifications::showNotification, &receiver,
                                             [&](const Notification& n) { shown.append(n.userInfo); });
    auto service = makeService();
    QSignalSpy failures(service.get(), &KeyboardShortcutService::registrationFailed);

    service->registerHoldToRecordShortcut([&] { ++presses; }, {});
    // The event loop runs before the checks, so a report that is queued rather than sent directly
    // is counted too.
    drainEvents();

    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().at(0).toString(), "holdToRecord");
    EXPECT_EQ(failures.first().at(1).toString(),
              "The shortcut Meta+. is already taken by another application.");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().value("message"), failures.first().at(1));
    EXPECT_TRUE(log.lines.filter("registered successfully").isEmpty());

    // A new combination for the refused name is bound at once.
    registrar.setShortcut(KeyboardShortcutService::holdToRecord, ctrlE);
    EXPECT_TRUE(registrar.isGrabbed(ctrlE));
}

} // namespace
