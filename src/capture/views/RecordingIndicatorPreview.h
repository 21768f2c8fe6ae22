#pragma once

#include "ui/Spring.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPainterPath>
#include <QPixmap>
#include <QSizeF>
#include <QTimer>
#include <QTransform>
#include <QWidget>

// A live miniature of the recording indicator for the settings: the pulsing dot, the chosen level visual
// fed with a simulated level, and the cross. It animates only while shown; nothing is recorded.
class RecordingIndicatorPreview : public QWidget {
    Q_OBJECT
public:
    // Frames come at about 30 a second; the wave moves by its 10 ms step times the time that passed, the
    // level every 50 ms, so the look is that of the indicator at a fraction of the drawing.
    static constexpr int frameMs = 33;
    static constexpr int waveStepMs = 10;
    static constexpr int levelStepMs = 50;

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
    // One wave with a point every step along x (0.3 as the indicator draws it; the preview, at screen
    // resolution, every point).
    static QPainterPath wavePath(QSizeF canvas, double phase, double amplitude, double offset, double share,
                                 double step = 0.3);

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
    QTransform pillTransform() const;
    void paintBackground(QPainter& painter) const;
    void paintMoving(QPainter& painter) const;
    void updateMoving();

    QString style_;
    Frame frame_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTickMs_ = 0;
    qint64 lastLevelMs_ = 0;
    QPixmap background_;
    float level_ = 0.5f;
    bool animating_ = false;
    double pulse_ = 0;
    double phase_ = 0;
    double amplitude_ = 8;
    Spring meterShown_{0.3, 0.8}; // the bar follows its level on a spring
};
