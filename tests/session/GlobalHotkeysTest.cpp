// The coordinator's hotkeys on the real shortcut service over a pretend window system.
#include "session/ShortcutDictation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

const KeyCombination superPeriod{Qt::Key_Period, Qt::MetaModifier};
const KeyCombination ctrlE{Qt::Key_E, Qt::ControlModifier};

class GlobalHotkeys : public ::testing::Test, protected ShortcutDictation {
protected:
    // Runs the event loop three times, so that work queued by one pass is still handled by the
    // next.
    static void flush() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The doubles sit in the base class, so they are built before the coordinator and destroyed
    // after it.
    AppCoordinator coordinator{dictationServices(), clock, defaults};
};

} // namespace

TEST_F(GlobalHotkeys, HoldingTheRecordingShortcutRecordsAndReleasingItStops) {
    flush();
    registrar.press(superPeriod);
    flush();
    EXPECT_EQ(coordinator.appState(), AppState::recording());
    // The fake recorder's length is set by hand to agree with the second the clock moves.
    recorder.seconds = 1.0;
    clock.advance(1000);
    registrar.release(superPeriod);
    flush();
    EXPECT_EQ(coordinator.appState(), AppState::processing());
}

TEST_F(GlobalHotkeys, ANewShortcutWorksAfterReregisteringAndTheOldOneIsLetGo) {
    flush();
    registrar.setShortcut(KeyboardShortcutService::holdToRecord, ctrlE);
    // No flush follows, so the new grab and the release of the old one must both be done when this
    // call returns.
    coordinator.reregisterHotkeys();
    EXPECT_TRUE(registrar.isGrabbed(ctrlE));
    EXPECT_FALSE(registrar.isGrabbed(superPeriod));
    registrar.press(ctrlE);
    flush();
    EXPECT_EQ(coordinator.appState(), AppState::recording());
    EXPECT_EQ(recorder.starts, 1);
}
