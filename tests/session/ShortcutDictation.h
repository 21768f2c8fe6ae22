#pragma once
// The dictation's doubles with its hotkeys on the real shortcut service over a pretend window system: what
// a test of keys reaching the dictation builds its coordinator on.
#include "session/DictationFakes.h"

#include "capture/KeyboardShortcutService.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "session/AppCoordinator.h"
#include "session/ShortcutDictationHotkeys.h"
#include "support/FakeHotkeyRegistrar.h"
#include "support/RecordingLoggingService.h"
#include "support/TestServices.h"

#include <QTemporaryDir>

struct ShortcutDictation {
    TestServices services_{AppServices::Layer::platform};
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("corvellan.conf")};
    FakeClock clock;
    RecordingLoggingService log;
    FakeHotkeyRegistrar registrar{defaults};
    KeyboardShortcutService shortcuts{registrar, clock, log, NotificationCenter::shared()};
    ShortcutDictationHotkeys hotkeys{shortcuts};
    FakeRecorder recorder;
    FakeFeedback feedback;
    FakeDelivery delivery{clock};
    FakeEngines engines;

    AppCoordinator::Services dictationServices() { return {recorder, feedback, delivery, engines, &hotkeys}; }
};
