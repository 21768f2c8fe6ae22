/*
 * Checks which microphone AudioDeviceManager picks in its input modes, and how its choices are
 * stored. Tests change the fixture's device source and settings store, set a mode with a list or a
 * choice, refresh, and compare the current device with the one to record from. They count on the
 * fixture offering two inputs, the built-in one first and as system default, the Yeti second. Both
 * objects outlive a manager, so building a second manager on them plays a restart.
 */
#include "CaptureFixture.h"

#include "capture/AudioDeviceManager.h"

#include <QJsonArray>
#include <QSettings>

namespace {

const QString builtIn = "alsa_input.pci-0000_00_1f.3.analog-stereo";
const QString yeti = "alsa_input.usb-Blue_Yeti-00.analog-stereo";

class AudioDeviceManagerTest : public CaptureFixture {};

// The Speaker is added as a third device but must not be listed, so the count stays at two.
TEST_F(AudioDeviceManagerTest, ListsInputsWithTheirTransport) {
    devices.devices.append(
        AudioInputDevice{"output.only", "Speaker", AudioInputDevice::Transport::other, 48000, 0});
    AudioDeviceManager manager(devices, defaults);
    // An assertion that stops the test, because the next lines index both entries.
    ASSERT_EQ(manager.availableDevices().size(), 2);
    EXPECT_TRUE(manager.availableDevices()[0].isBuiltIn);
    EXPECT_TRUE(manager.availableDevices()[1].isUSB);
    EXPECT_EQ(manager.currentDevice()->id, builtIn);
    EXPECT_TRUE(manager.recordingDeviceId().isEmpty()) << "the system default is followed, not pinned";
}

TEST_F(AudioDeviceManagerTest, PrioritizedModeTakesTheFirstConnectedDeviceOfTheList) {
    AudioDeviceManager manager(devices, defaults);
    manager.setInputModeValue(AudioInputMode::prioritized);
    manager.setPriorityList({"gone.device", yeti, builtIn});
    manager.refreshDevices();
    EXPECT_EQ(manager.currentDevice()->id, yeti);
    EXPECT_EQ(manager.recordingDeviceId(), yeti.toUtf8());

    // Passes the new list together with the new default. No refresh follows, so the manager has to
    // react to the announcement itself once the pending events have run.
    devices.change({devices.devices.first()}, devices.devices.first().id); // the Yeti is unplugged
    drainEvents();
    EXPECT_EQ(manager.currentDevice()->id, builtIn);
    manager.setPriorityList({"gone.device"});
    manager.refreshDevices();
    EXPECT_EQ(manager.currentDevice()->id, builtIn) << "the system default when none of the list is there";

    // A change nobody announced (no screen watches the list) is read as the microphone opens.
    manager.setPriorityList({yeti, builtIn});
    // Appending to the list directly announces nothing. The remembered device therefore stays the
    // built-in one, while deviceToOpen looks again and finds the Yeti first in the priority list.
    devices.devices.append(
        AudioInputDevice{yeti.toUtf8(), "Yeti", AudioInputDevice::Transport::usb, 48000, 1});
    EXPECT_EQ(manager.recordingDeviceId(), builtIn.toUtf8());
    EXPECT_EQ(manager.deviceToOpen(), yeti.toUtf8());
}

// Choosing the custom mode alone must not leave the user without a device. The current one stays
// until a choice is made and the list refreshed.
TEST_F(AudioDeviceManagerTest, CustomModeWithoutAChoiceKeepsTheCurrentDevice) {
    AudioDeviceManager manager(devices, defaults);
    manager.setInputModeValue(AudioInputMode::custom);
    manager.refreshDevices();
    EXPECT_EQ(manager.currentDevice()->id, builtIn);
    manager.setSelectedDeviceID(yeti);
    manager.refreshDevices();
    EXPECT_EQ(manager.currentDevice()->id, yeti);
}

TEST_F(AudioDeviceManagerTest, TheChoiceIsStoredByTheDevicesOwnNameAndSurvivesARestart) {
    {
        AudioDeviceManager manager(devices, defaults);
        manager.setInputModeValue(AudioInputMode::custom);
        manager.setSelectedDeviceID(yeti);
        manager.setPriorityList({yeti, builtIn});
        manager.setInputMode();
    }
    EXPECT_EQ(defaults.stringValue(AudioDeviceManager::inputModeKey), "Custom");
    EXPECT_EQ(defaults.stringValue(AudioDeviceManager::selectedDeviceKey), yeti);
    // The devices come back in another order after the restart.
    std::reverse(devices.devices.begin(), devices.devices.end());
    // The Yeti is now first in the list. A choice stored as position 1 would bring back the
    // built-in device here.
    AudioDeviceManager restarted(devices, defaults);
    EXPECT_EQ(restarted.inputMode(), AudioInputMode::custom);
    EXPECT_EQ(restarted.priorityList(), (QStringList{yeti, builtIn}));
    EXPECT_EQ(restarted.recordingDeviceId(), yeti.toUtf8());
}

// The stored text is valid JSON, but a number and an object are no device names. The name is kept,
// the whole original text is copied to another key, and the list is rewritten as ["Yeti"].
TEST_F(AudioDeviceManagerTest, UnreadablePartsOfThePriorityListAreKeptAsideAndTheNamesKept) {
    defaults.setValue(AudioDeviceManager::inputModeKey, "systemDefault");
    defaults.setValue(AudioDeviceManager::priorityListKey, "[1, \"Yeti\", {}]");
    AudioDeviceManager manager(devices, defaults);
    EXPECT_EQ(manager.inputMode(), AudioInputMode::systemDefault);
    EXPECT_EQ(manager.priorityList(), QStringList{"Yeti"});
    QStringList aside;
    // The separate QSettings below reads the file, so pending values have to be written out first.
    // It is searched by prefix because the rest of the key is not fixed here.
    defaults.sync();
    for (const QString& key : QSettings(defaults.filePath(), QSettings::IniFormat).allKeys())
        if (key.startsWith("audioPriorityList_unreadable_"))
            aside << defaults.stringValue(key);
    EXPECT_EQ(aside, QStringList{"[1, \"Yeti\", {}]"});
    EXPECT_EQ(defaults.jsonValue(AudioDeviceManager::priorityListKey)->array(), QJsonArray{"Yeti"});

    // Read clean at the next start: nothing more goes aside.
    AudioDeviceManager restarted(devices, defaults);
    EXPECT_EQ(restarted.priorityList(), QStringList{"Yeti"});
}

} // namespace
