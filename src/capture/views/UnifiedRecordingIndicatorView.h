#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <memory>

class Clock;
class ClockTimer;
class QAbstractButton;
class LocalAudioLevelMonitor;
class NotificationCenter;
class UnifiedAudioMeterView;
class UnifiedRecordingIndicatorState;
class UnifiedWaveformView;
class UserDefaults;

// The indicator's content: a dark pill (175 by 60) with a pulsing dot, the live level (waveform or meter)
// and a stop button. Recording is drawn in red, processing in the processing colour with the button
// disabled. It switches the level monitor with the recording; its pulse timer runs only while shown and
// recording or processing.
class UnifiedRecordingIndicatorView : public QWidget {
    Q_OBJECT
public:
    static constexpr auto indicatorStyleKey = "localRecording.indicatorStyle";
    static constexpr int pulseTickMs = 16;
    static constexpr QSize pillSize{175, 60};

    UnifiedRecordingIndicatorView(UnifiedRecordingIndicatorState& state, LocalAudioLevelMonitor& monitor,
                                  UserDefaults& defaults, Clock& clock, NotificationCenter& notifications,
                                  QWidget* parent = nullptr);
    ~UnifiedRecordingIndicatorView() override;

    static QColor stateColor(bool isProcessing);
    static QColor dotColor(bool isProcessing, double pulseIntensity);
    static double pulseIntensityAt(double secondsSinceEpoch);
    // The pill centred in a widget of the given size, and the stop button's frame inside it.
    static QRectF pillRect(QSizeF widget);
    static QRectF stopButtonRect(QSizeF widget);

    double pulseIntensity() const { return pulseIntensity_; }
    bool isPulsing() const;
    bool showsMeter() const;
    UnifiedWaveformView* waveform() const { return waveform_; }
    UnifiedAudioMeterView* meter() const { return meter_; }
    QAbstractButton* stopButton() const { return stopButton_; }

    void stopTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void recordingChanged(bool recording);
    void processingChanged(bool processing);
    void startPulseAnimation();
    void stopPulseAnimation();
    void pulseTick();
    void applyStyle();
    void refreshVisuals();
    void layoutVisuals();

    UnifiedRecordingIndicatorState& state_;
    LocalAudioLevelMonitor& monitor_;
    UserDefaults& defaults_;
    Clock& clock_;
    NotificationCenter& notifications_;
    std::unique_ptr<ClockTimer> timer_;
    UnifiedWaveformView* waveform_;
    UnifiedAudioMeterView* meter_;
    QAbstractButton* stopButton_;
    double pulseIntensity_ = 0;
};
