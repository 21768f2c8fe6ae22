// A key held on a desktop whose portal binds the shortcuts, through the coordinator.
#include "DictationFakes.h"
#include "support/TestServices.h"

#include "capture/KeyboardShortcutService.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/portal/PortalHotkeyRegistrar.h"
#include "session/AppCoordinator.h"
#include "session/ShortcutDictationHotkeys.h"
#include "support/PortalDouble.h"
#include "support/RecordingLoggingService.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Real milliseconds for answers that travel over the bus; the fake clock does not move during
// these waits.
constexpr int answerTimeoutMs = 5000;

// Records for as long as the clock runs between its start and its stop.
class ClockedRecorder final : public FakeRecorder {
public:
    explicit ClockedRecorder(const FakeClock& clock) : clock_(clock) {}

    std::optional<qint64> startedAtMs;
    std::optional<qint64> stoppedAtMs;

    // The start is stamped before the base class runs, so the length can already be read if the
    // callback comes at once.
    void startRecording(std::function<void(bool)> done) override {
        startedAtMs = clock_.monotonicMs();
        recording = true;
        FakeRecorder::startRecording(std::move(done));
    }
    void stopRecording(std::function<void()> done) override {
        stoppedAtMs = clock_.monotonicMs();
        FakeRecorder::stopRecording(std::move(done));
    }
    // Zero before a start, growing with the clock while recording, then frozen at the stop: a
    // start at 0 and a stop at 3000 give 3.0 however far the clock moves afterwards.
    double currentTime() const override {
        if (!startedAtMs)
            return 0.0;
        return double(stoppedAtMs.value_or(clock_.monotonicMs()) - *startedAtMs) / 1000.0;
    }

private:
    const FakeClock& clock_;
};

class PortalHoldToRecord : public ::testing::Test {
protected:
    // Built from the bus upwards, each layer taking the one before: registrar, shortcut service,
    // hotkeys, coordinator.
    void SetUp() override {
        ASSERT_TRUE(desktop.start());
        registrar = std::make_unique<PortalHotkeyRegistrar>(defaults, *desktop.program);
        shortcuts =
            std::make_unique<KeyboardShortcutService>(*registrar, clock, log, NotificationCenter::shared());
        hotkeys = std::make_unique<ShortcutDictationHotkeys>(*shortcuts);
        coordinator = std::make_unique<AppCoordinator>(
            AppCoordinator::Services{recorder, feedback, delivery, engines, hotkeys.get()}, clock, defaults);
        // Binding is answered asynchronously, so a test may activate a key once the portal lists
        // its shortcuts.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !desktop.portal->boundShortcuts().isEmpty(); }, answerTimeoutMs));
    }

    TestServices services_{AppServices::Layer::platform};
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("corvellan.conf")};
    // Must stay above the recorder, which keeps a reference to it.
    FakeClock clock;
    RecordingLoggingService log;
    PortalOnPrivateBus desktop;
    ClockedRecorder recorder{clock};
    FakeFeedback feedback;
    FakeDelivery delivery{clock};
    FakeEngines engines;
    std::unique_ptr<PortalHotkeyRegistrar> registrar;
    std::unique_ptr<KeyboardShortcutService> shortcuts;
    std::unique_ptr<ShortcutDictationHotkeys> hotkeys;
    // Members are destroyed in reverse order, so the coordinator goes first and the registrar
    // after everything that uses it.
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace

TEST_F(PortalHoldToRecord, AKeyHeldThreeSecondsMakesOneDictationOfThatLength) {
    const QString key = QString::fromLatin1(KeyboardShortcutService::holdToRecord);
    // The second argument is the portal's own timestamp; 1000, 2500 and 4000 keep step with the
    // two clock moves of 1500.
    desktop.portal->activate(key, 1000);
    // The clock must not move before the recording has begun, or the start would be stamped late
    // and the measured length come out short.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return coordinator->appState() == AppState::recording(); }, answerTimeoutMs));
    // The desktop repeats Activated while the key stays down.
    clock.advance(1500);
    desktop.portal->activate(key, 2500);
    clock.advance(1500);
    desktop.portal->deactivate(key, 4000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return coordinator->appState() == AppState::processing(); }, answerTimeoutMs));
    // The repeated activation at 2500 must neither restart nor end the recording under way.
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_EQ(recorder.stops, 1);
    ASSERT_TRUE(recorder.stoppedAtMs && recorder.startedAtMs);
    // Both stamps come from the fake clock, so the length is exactly 1500 + 1500, untouched by bus
    // delays.
    EXPECT_EQ(*recorder.stoppedAtMs - *recorder.startedAtMs, 3000);
    EXPECT_EQ(engines.requests.size(), 1);
}
