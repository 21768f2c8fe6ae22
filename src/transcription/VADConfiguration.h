#pragma once

// Thresholds of the voice activity detector for 16 kHz audio.
struct VADConfiguration {
    float energyThreshold = 0.01f;
    int zeroCrossingThreshold = 20;
    double speechDurationThreshold = 0.3;  // seconds
    double silenceDurationThreshold = 1.0; // seconds
    int frameSize = 512;                   // samples
    float sampleRate = 16000.0f;           // hertz

    bool operator==(const VADConfiguration&) const = default;
};
