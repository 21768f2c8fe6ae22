/*
 * Declares the classic pill as a widget whose options are fixed at construction. The colour rules
 * are static and need no widget, while the event handlers share a pressed flag, a pulse value and
 * a timer. The clock and the notification centre are held by reference and must outlive the view.
 */
#pragma once

#include "capture/views/WaveformView.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class LocalAudioLevelMonitor;
class NotificationCenter;

// The classic indicator's pill: a pulsing dot, the classic waves and a stop button. A click anywhere asks
// the dictation to start or stop.
class RecordingIndicatorView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool isProcessing = false;
        // Any value, even 0, counts as queued: the dot stops pulsing and the stop button is not
        // drawn.
        std::optional<int> queuePosition;
        double pulseSpeed = 1.2;
        double activeWaveSpeed = 25;
        double quietWaveSpeed = 12;
        double bgTintOpacity = 0;
        // Left empty, the state colour is used; the border takes the same colour as the tint.
        std::optional<QColor> bgTintColor;
        double borderOpacity = 0.5;
        double borderWidth = 1;
        double waveBgTintOpacity = 0;
        double waveBgBorderOpacity = 0;
        double waveBgCornerRadius = 8;
    };
    static constexpr int pulseTickMs = 16;

    RecordingIndicatorView(LocalAudioLevelMonitor& monitor, Clock& clock, NotificationCenter& notifications,
                           Options options, QWidget* parent = nullptr);
    ~RecordingIndicatorView() override;

    static QColor stateColor(const Options& options);
    static QColor dotColor(const Options& options, double pulseIntensity);

    bool isPressed() const { return isPressed_; }
    bool isAnimating() const;
    WaveformView* waveform() const { return waveform_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF pillRect() const;

    Clock& clock_;
    NotificationCenter& notifications_;
    // Must stay declared before waveform_, which is built from it.
    Options options_;
    WaveformView* waveform_;
    // Exists only while the view is shown.
    std::unique_ptr<ClockTimer> timer_;
    double pulseIntensity_ = 0;
    bool isPressed_ = false;
};
