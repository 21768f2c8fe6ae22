/*
 * Works out which input a recording should use from the sound server's inputs and the stored mode,
 * chosen id and priority list. loadDevices reads the inputs and ends in refreshDevices, so the
 * current device is matched against the list just read. The setters in the header change memory
 * only: a caller then runs setInputMode to store the values and refreshDevices to apply them.
 */
#include "capture/AudioDeviceManager.h"

#include "core/StoredJsonList.h"

#include "platform/AudioDeviceList.h"
#include "platform/UserDefaults.h"
#include "settings/LocalSettingsModel.h"

#include <QJsonArray>
#include <QJsonDocument>

AudioDeviceManager::AudioDeviceManager(AudioDeviceList& devices, UserDefaults& defaults, QObject* parent)
    : QObject(parent), devices_(devices), defaults_(defaults) {
    // Settings come first, because loadDevices picks the current device by the mode, id and
    // priority list they hold.
    loadSettings();
    loadDevices();
    // Queued, so the inputs are read from the event loop and not inside the delivery of the
    // signal.
    connect(&devices_, &AudioDeviceList::inputsChanged, this, &AudioDeviceManager::loadDevices,
            Qt::QueuedConnection);
}

AudioDeviceInfo AudioDeviceManager::deviceInfo(const AudioInputDevice& device) {
    AudioDeviceInfo info;
    info.id = QString::fromUtf8(device.id);
    info.name = device.description;
    info.isBuiltIn = device.transport == AudioInputDevice::Transport::builtIn;
    info.isUSB = device.transport == AudioInputDevice::Transport::usb;
    info.isBluetooth = device.transport == AudioInputDevice::Transport::bluetooth;
    info.sampleRate = device.sampleRate;
    info.channelCount = device.channelCount;
    return info;
}

void AudioDeviceManager::loadDevices() {
    QList<AudioDeviceInfo> devices;
    for (const AudioInputDevice& device : devices_.inputs()) {
        // A device without a name or without input channels is not offered.
        if (device.id.isEmpty() || device.description.isEmpty() || device.channelCount <= 0)
            continue;
        devices.append(deviceInfo(device));
    }
    // The comparison covers every field, so a changed sample rate alone also counts as a new list.
    if (devices != availableDevices_) {
        availableDevices_ = devices;
        Q_EMIT availableDevicesChanged();
    }
    // Runs even for an unchanged list, since the system default may have moved to another listed
    // device.
    refreshDevices();
}

void AudioDeviceManager::watchDevices(bool shown) {
    if (shown) {
        devices_.beginWatching();
        loadDevices();
    } else {
        devices_.endWatching();
    }
}

void AudioDeviceManager::refreshDevices() {
    switch (inputMode_) {
    case AudioInputMode::systemDefault:
        setCurrentDevice(defaultInputDevice());
        break;
    case AudioInputMode::custom:
        if (!selectedDeviceID_)
            break;
        // Cleared first, so a chosen device that is not listed leaves none current, and
        // recordingDeviceId then falls back to the system default.
        setCurrentDevice(std::nullopt);
        for (const AudioDeviceInfo& device : availableDevices_) {
            if (device.id == *selectedDeviceID_) {
                setCurrentDevice(device);
                break;
            }
        }
        break;
    case AudioInputMode::prioritized:
        setCurrentDevice(prioritizedDevice());
        break;
    }
}

void AudioDeviceManager::setCurrentDevice(const std::optional<AudioDeviceInfo>& device) {
    if (device == currentDevice_)
        return;
    currentDevice_ = device;
    Q_EMIT currentDeviceChanged();
}

std::optional<AudioDeviceInfo> AudioDeviceManager::defaultInputDevice() const {
    const auto device = devices_.defaultInput();
    if (!device)
        return std::nullopt;
    const QString id = QString::fromUtf8(device->id);
    for (const AudioDeviceInfo& info : availableDevices_) {
        if (info.id == id)
            return info;
    }
    return std::nullopt;
}

std::optional<AudioDeviceInfo> AudioDeviceManager::prioritizedDevice() const {
    // The order of the ids decides, not that of the inputs: with priorities B, A and inputs A, C
    // the result is A, as B is absent.
    for (const QString& id : priorityList_) {
        for (const AudioDeviceInfo& info : availableDevices_) {
            if (info.id == id)
                return info;
        }
    }
    return defaultInputDevice();
}

// When Prioritized mode has fallen back to the default input, this returns that device's own id;
// it is empty only if no current device was found.
QByteArray AudioDeviceManager::recordingDeviceId() const {
    if (inputMode_ == AudioInputMode::systemDefault || !currentDevice_)
        return {};
    return currentDevice_->id.toUtf8();
}

QByteArray AudioDeviceManager::deviceToOpen() {
    loadDevices();
    return recordingDeviceId();
}

void AudioDeviceManager::loadSettings() {
    processing_ = LocalSettingsModel::storedProcessing(defaults_);
    // An unknown stored text leaves the mode at System Default.
    if (const auto mode = fromRawValue<AudioInputMode>(defaults_.stringValue(inputModeKey)))
        inputMode_ = *mode;
    const QVariant selected = defaults_.value(selectedDeviceKey);
    if (selected.isValid() && !selected.toString().isEmpty())
        selectedDeviceID_ = selected.toString();
    priorityList_ =
        StoredJsonList::readStringsKeepingAside(defaults_, priorityListKey, [this](const QStringList& ids) {
            defaults_.setJsonValue(priorityListKey, QJsonDocument(QJsonArray::fromStringList(ids)));
        });
}

void AudioDeviceManager::setInputMode() {
    defaults_.setValue(inputModeKey, toRawValue(inputMode_));
    if (selectedDeviceID_)
        defaults_.setValue(selectedDeviceKey, *selectedDeviceID_);
    defaults_.setJsonValue(priorityListKey, QJsonDocument(QJsonArray::fromStringList(priorityList_)));
}
