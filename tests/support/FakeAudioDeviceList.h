/*
 * Serves its inputs from public fields and looks the default up by id on each call, giving none
 * when no device matches. change sets both fields before it emits inputsChanged, so a directly
 * connected slot already reads the new state.
 */
#pragma once

#include "platform/AudioDeviceList.h"

// A fixed list of inputs that a test can change.
class FakeAudioDeviceList final : public AudioDeviceList {
public:
    QList<AudioInputDevice> inputs() const override { return devices; }
    std::optional<AudioInputDevice> defaultInput() const override {
        for (const AudioInputDevice& device : devices) {
            if (device.id == defaultId)
                return device;
        }
        return std::nullopt;
    }
    void change(QList<AudioInputDevice> newDevices, QByteArray newDefault) {
        devices = std::move(newDevices);
        defaultId = std::move(newDefault);
        Q_EMIT inputsChanged();
    }

    QList<AudioInputDevice> devices;
    QByteArray defaultId;
};
