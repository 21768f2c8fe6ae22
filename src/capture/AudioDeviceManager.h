#pragma once

#include "capture/AudioDeviceInfo.h"
#include "capture/AudioInputMode.h"
#include "settings/AudioProcessing.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

class AudioDeviceList;
struct AudioInputDevice;
class UserDefaults;

// The input-device choice of the audio settings: the listed inputs (following changes of the list), the
// input mode, the chosen device and the priority list, kept in the user defaults, and the device that the
// mode designates. Recordings use that device in Custom and Prioritized mode, else the system default.
class AudioDeviceManager : public QObject {
    Q_OBJECT
public:
    static constexpr auto inputModeKey = "audioInputMode";
    static constexpr auto selectedDeviceKey = "selectedAudioDeviceID";
    static constexpr auto priorityListKey = "audioPriorityList";

    AudioDeviceManager(AudioDeviceList& devices, UserDefaults& defaults, QObject* parent = nullptr);

    QList<AudioDeviceInfo> availableDevices() const { return availableDevices_; }
    std::optional<AudioDeviceInfo> currentDevice() const { return currentDevice_; }

    AudioInputMode inputMode() const { return inputMode_; }
    void setInputModeValue(AudioInputMode mode) { inputMode_ = mode; }
    std::optional<QString> selectedDeviceID() const { return selectedDeviceID_; }
    void setSelectedDeviceID(const std::optional<QString>& id) { selectedDeviceID_ = id; }
    QStringList priorityList() const { return priorityList_; }
    void setPriorityList(const QStringList& ids) { priorityList_ = ids; }

    // Voice activity, noise suppression, gain and mono as the audio settings last set them (the stored
    // ones from the start); each recording is processed with them.
    const AudioProcessing& processing() const { return processing_; }
    void setProcessing(const AudioProcessing& processing) { processing_ = processing; }

    void loadDevices();
    void refreshDevices();
    // A screen that shows the inputs, as it shows and hides: changes of the list reach it meanwhile.
    void watchDevices(bool shown);
    // Stores the mode, the chosen device and the priority list that the caller has just set.
    void setInputMode();
    std::optional<AudioDeviceInfo> defaultInputDevice() const;
    std::optional<AudioDeviceInfo> prioritizedDevice() const;

    // The device a recording should open: empty for the system default.
    QByteArray recordingDeviceId() const;
    // The same after reading the inputs afresh, as the microphone opens: with no screen showing them the
    // list is not compared on a timer.
    QByteArray deviceToOpen();

    static AudioDeviceInfo deviceInfo(const AudioInputDevice& device);

Q_SIGNALS:
    void availableDevicesChanged();
    void currentDeviceChanged();

private:
    void loadSettings();
    void setCurrentDevice(const std::optional<AudioDeviceInfo>& device);

    AudioDeviceList& devices_;
    UserDefaults& defaults_;
    QList<AudioDeviceInfo> availableDevices_;
    std::optional<AudioDeviceInfo> currentDevice_;
    AudioInputMode inputMode_ = AudioInputMode::systemDefault;
    std::optional<QString> selectedDeviceID_;
    QStringList priorityList_;
    AudioProcessing processing_;
};
