#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The audio and voice-activity preferences of the local transcription settings, as kept in the single
// settings row. The sensitivity is a percentage here; the row stores it as a fraction.
struct AudioSettings {
    QString inputMode = QStringLiteral("systemDefault"); // "systemDefault", "builtIn" or "device_<id>"
    std::optional<std::uint32_t> selectedDeviceID{};
    bool vadEnabled = true;
    double vadSensitivity = 50.0; // percent
    bool noiseSuppressionEnabled = false;
    QString noiseSuppressionStrength = QStringLiteral("medium");
    int sampleRate = 16000; // hertz
    double inputGain = 0.0;
    bool useMono = true;

    bool operator==(const AudioSettings&) const = default;
};
