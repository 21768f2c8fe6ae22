#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

// A live miniature of the recording indicator for the settings: the pulsing dot, the chosen level visual
// fed with a simulated level, and the cross. It animates only while shown; nothing is recorded.
class RecordingIndicatorPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int tickMs = 10; // the wave's step; the level moves every fifth tick

    struct Frame {
        double scale;
        double baseWidth;
        double baseHeight;

        bool operator==(const Frame&) const = default;
    };

    // The maths of the preview, free of the widget.
    static Frame frameFor(const QString& size); // any other size is "medium"
    static float simulatedLevel(double secondsSinceEpoch);
    static double pulseIntensity(double secondsSinceEpoch);
    static double waveAmplitude(float level, bool animating);
    static double meterFraction(float level, bool animating);
    static QColor meterColor(float level, bool animating);
    static QColor dotColor(double pulse);
    static QPainterPath wavePath(QSizeF canvas, double phase, double amplitude, double offset, double share);

    RecordingIndicatorPreview(const QString& style, const QString& size, QWidget* parent = nullptr);

    void setStyle(const QString& style);
    QString style() const { return style_; }
    float level() const { return level_; }
    bool isAnimating() const { return animating_; }
    bool isTimerRunning() const { return timer_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void paintPill(QPainter& painter);

    QString style_;
    Frame frame_;
    QTimer timer_;
    int ticks_ = 0;
    float level_ = 0.5f;
    bool animating_ = false;
    double pulse_ = 0;
    double phase_ = 0;
    double amplitude_ = 8;
    double meterShown_ = 0;
};
