#pragma once

#include "capture/PowerMeter.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class AudioInput;
class Clock;
class ClockTimer;

// How loud the microphone is, for the recording indicator: a stream of its own on the recording device,
// metered 50 times a second into a smoothed level (0 to about 0.44) and a peak level.
class LocalAudioLevelMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int tickMs = 20;

    LocalAudioLevelMonitor(std::function<std::unique_ptr<AudioInput>()> makeInput,
                           std::function<QByteArray()> deviceId, Clock& clock, QObject* parent = nullptr);
    ~LocalAudioLevelMonitor() override;

    void startMonitoring();
    void stopMonitoring();

    float currentLevel() const { return currentLevel_; }
    float peakLevel() const { return peakLevel_; }
    bool isMonitoring() const { return isMonitoring_; }

    // The level maths: decibels to 0 upwards (-54 dB and below give 0, full scale 0.675), the weighting of
    // the last three values, and the shaping of what is published.
    static float normalise(double decibels);
    static float weightedLevel(const QList<float>& history);
    static float publishedLevel(float level);

Q_SIGNALS:
    void levelsChanged();
    void isMonitoringChanged(bool monitoring);

private:
    void updateLevels();

    std::unique_ptr<AudioInput> input_;
    std::function<QByteArray()> deviceId_;
    Clock& clock_;
    std::unique_ptr<ClockTimer> timer_;
    PowerMeter meter_;
    QList<float> levelHistory_;
    float currentLevel_ = 0;
    float peakLevel_ = 0;
    bool isMonitoring_ = false;
};
