#pragma once

// The processing values the audio settings hand to the device manager, which the recorder applies.
struct AudioProcessing {
    bool vadEnabled = false;
    float vadSensitivity = 0.5f; // 0 to 1
    bool noiseSuppressionEnabled = false;
    float noiseSuppressionStrength = 0.5f; // level
    float inputGain = 0.0f;                // decibels
    bool useMono = true;
    float voiceActivityLevel = 0.0f;
    int silenceFrameCount = 0;

    bool operator==(const AudioProcessing&) const = default;
};
