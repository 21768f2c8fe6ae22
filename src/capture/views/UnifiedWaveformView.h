#pragma once

#include <QPainterPath>
#include <QWidget>

#include <memory>

class Clock;
class ClockTimer;
class LocalAudioLevelMonitor;

// Three layered sine waves whose height follows the microphone level while recording and breathes
// calmly while processing. Ticks every 10 ms, only while shown and recording or processing.
class UnifiedWaveformView : public QWidget {
    Q_OBJECT
public:
    static constexpr int tickMs = 10;
    static constexpr double idleAmplitude = 8.0;
    // Below this height a falling wave on a silent input is drawn as the flat line it is heading for.
    static constexpr double flatBelow = 0.05;

    UnifiedWaveformView(LocalAudioLevelMonitor& monitor, Clock& clock, QWidget* parent = nullptr);
    ~UnifiedWaveformView() override;

    void setState(bool isRecording, bool isProcessing);
    double phase() const { return phase_; }
    double amplitude() const { return amplitude_; }
    bool isAnimating() const;

    // One tick of the wave: the new amplitude from the current one, the phase after its step and the level.
    static double nextAmplitude(double amplitude, double phase, bool isRecording, bool isProcessing,
                                double level);
    // One wave across a canvas: phase offset and share of the amplitude as the three waves use them.
    static QPainterPath wavePath(QSizeF canvas, double phase, double amplitude, double offset, double share);

    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation();

    LocalAudioLevelMonitor& monitor_;
    Clock& clock_;
    std::unique_ptr<ClockTimer> timer_;
    bool isRecording_ = false;
    bool isProcessing_ = false;
    double phase_ = 0;
    double amplitude_ = idleAmplitude;
};
