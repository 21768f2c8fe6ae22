/*
 * Turns microphone samples into the two levels the indicator draws. Each buffer from the input
 * goes into the meter, and a repeating timer empties the meter, scales the readings and announces
 * the result. One flag pairs start with stop, so repeating either does nothing.
 */
#include "capture/LocalAudioLevelMonitor.h"

#include "capture/AudioDeviceManager.h"
#include "platform/AudioInput.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

LocalAudioLevelMonitor::LocalAudioLevelMonitor(std::function<std::unique_ptr<AudioInput>()> makeInput,
                                               std::function<QByteArray()> deviceId, Clock& clock,
                                               QObject* parent)
    : QObject(parent), input_(makeInput ? makeInput() : nullptr), deviceId_(std::move(deviceId)),
      clock_(clock) {
    if (input_)
        connect(input_.get(), &AudioInput::samplesAvailable, this,
                [this](const QByteArray& pcm) { meter_.add(pcm); });
}

LocalAudioLevelMonitor::~LocalAudioLevelMonitor() {
    stopMonitoring();
}

// -14 dB gives 40 / 80 = 0.5, and the meter's -160 for silence is raised to 0. There is no upper
// clamp.
float LocalAudioLevelMonitor::normalise(double decibels) {
    return float(std::max(0.0, (decibels + 54.0) / 80.0));
}

float LocalAudioLevelMonitor::weightedLevel(const QList<float>& history) {
    if (history.size() < 3)
        return history.isEmpty() ? 0.0f : history.last();
    // The oldest value comes first, so the newest counts half: 0.1, 0.2, 0.4 give 0.02 + 0.06 +
    // 0.2 = 0.28.
    return 0.2f * history[0] + 0.3f * history[1] + 0.5f * history[2];
}

float LocalAudioLevelMonitor::publishedLevel(float level) {
    return float(0.6 * std::pow(double(level), 0.8));
}

void LocalAudioLevelMonitor::startMonitoring() {
    if (isMonitoring_)
        return;
    // Drops samples left from an earlier run, which the first tick would otherwise report.
    meter_.reset();
    // A microphone that cannot be opened still reports levels: all of them zero.
    if (input_)
        input_->start(deviceId_ ? deviceId_() : QByteArray());
    isMonitoring_ = true;
    levelHistory_.clear();
    timer_ = clock_.makeTimer([this] { updateLevels(); }, true);
    timer_->start(tickMs);
    Q_EMIT isMonitoringChanged(true);
}

void LocalAudioLevelMonitor::stopMonitoring() {
    if (!isMonitoring_)
        return;
    // The timer goes first, so no later tick can refill the levels cleared below.
    timer_.reset();
    if (input_)
        input_->stop();
    isMonitoring_ = false;
    levelHistory_.clear();
    currentLevel_ = 0;
    peakLevel_ = 0;
    Q_EMIT isMonitoringChanged(false);
    Q_EMIT levelsChanged();
}

void LocalAudioLevelMonitor::updateLevels() {
    const PowerMeter::Reading reading = meter_.read();
    levelHistory_.append(normalise(reading.averagePowerDb));
    if (levelHistory_.size() > 3)
        levelHistory_.removeFirst();
    currentLevel_ = publishedLevel(weightedLevel(levelHistory_));
    // The peak skips the smoothing and the curve; full scale gives 0.6 * 0.675 = 0.405.
    peakLevel_ = 0.6f * normalise(reading.peakPowerDb);
    Q_EMIT levelsChanged();
}
