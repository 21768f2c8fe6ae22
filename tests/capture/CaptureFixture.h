#pragma once
// What the capture services run on in unit tests: a fake clock and the fake desktop around them.

#include "capture/PermissionService.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "support/FakeAccessibility.h"
#include "support/FakeAudioDeviceList.h"
#include "support/FakeClock.h"
#include "support/RecordingLoggingService.h"
#include "support/TestServices.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class CaptureFixture : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::platform};

    CaptureFixture() {
        devices.devices = {AudioInputDevice{"alsa_input.pci-0000_00_1f.3.analog-stereo", "Built-in Audio",
                                            AudioInputDevice::Transport::builtIn, 48000, 2},
                           AudioInputDevice{"alsa_input.usb-Blue_Yeti-00.analog-stereo", "Yeti",
                                            AudioInputDevice::Transport::usb, 48000, 2}};
        devices.defaultId = devices.devices.first().id;
    }

    // Lets queued calls (answers of the fake accessibility, queued signals) run.
    static void drainEvents() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("corvellan.conf")};
    SettingsManager settings{defaults};
    FakeClock clock;
    FakeAudioDeviceList devices;
    FakeAccessibility accessibility;
    PermissionService permissions{devices, accessibility, clock};
    RecordingLoggingService log;
};
