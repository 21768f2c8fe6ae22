#include "platform/linux/QtAudioDeviceList.h"

#include <QAudioDevice>

namespace {

// PulseAudio and PipeWire name their sources after the bus the device sits on.
AudioInputDevice::Transport transportOf(const QByteArray& id) {
    if (id.startsWith("bluez_"))
        return AudioInputDevice::Transport::bluetooth;
    if (id.contains(".usb-"))
        return AudioInputDevice::Transport::usb;
    if (id.contains(".pci-"))
        return AudioInputDevice::Transport::builtIn;
    return AudioInputDevice::Transport::other;
}

AudioInputDevice describe(const QAudioDevice& device) {
    return AudioInputDevice{device.id(), device.description(), transportOf(device.id()),
                            device.preferredFormat().sampleRate(), device.maximumChannelCount()};
}

} // namespace

QtAudioDeviceList::QtAudioDeviceList() {
    connect(&devices_, &QMediaDevices::audioInputsChanged, this, &AudioDeviceList::inputsChanged);
}

QList<AudioInputDevice> QtAudioDeviceList::inputs() const {
    QList<AudioInputDevice> result;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        result.append(describe(device));
    return result;
}

std::optional<AudioInputDevice> QtAudioDeviceList::defaultInput() const {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return std::nullopt;
    return describe(device);
}
