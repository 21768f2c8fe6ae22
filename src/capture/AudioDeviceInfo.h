#pragma once

#include <QString>

#include <optional>

// One audio input device as the settings pages show it. The identifier is the sound server's own name for
// the device, which stays the same across restarts and reconnections.
struct AudioDeviceInfo {
    QString id;
    QString name;
    std::optional<QString> manufacturer;
    bool isBuiltIn = false;
    bool isUSB = false;
    bool isBluetooth = false;
    double sampleRate = 0;
    int bufferSize = 0;
    int channelCount = 0;

    bool operator==(const AudioDeviceInfo&) const = default;
};
