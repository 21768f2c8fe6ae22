/*
 * Animates and paints a layered wave whose height follows the audio level. Each tick moves the
 * phase, derives the next amplitude from the old one and asks for a repaint; painting just reads
 * these two values. State changes and showing go through updateAnimation(), which decides whether
 * the timer runs, while hiding drops it directly. Phase and amplitude survive a stop, so the wave
 * resumes from where it froze.
 */
#include "capture/views/UnifiedWaveformView.h"

#include "capture/LocalAudioLevelMonitor.h"
#include "capture/views/WaveLayers.h"
#include "platform/Clock.h"
#include "ui/Color.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

UnifiedWaveformView::UnifiedWaveformView(LocalAudioLevelMonitor& monitor, Clock& clock, QWidget* parent)
    : QWidget(parent), monitor_(monitor), clock_(clock) {
    setFixedSize(68, 24);
    setAttribute(Qt::WA_TranslucentBackground);
}

UnifiedWaveformView::~UnifiedWaveformView() = default;

double UnifiedWaveformView::nextAmplitude(double amplitude, double phase, bool isRecording, bool isProcessing,
                                          double level) {
    // Processing wins over recording and ignores the current amplitude, swinging between 3.0 and
    // 6.0.
    if (isProcessing)
        return 4.5 + 1.5 * std::sin(0.2 * phase);
    if (!isRecording)
        return idleAmplitude;
    // Levels up to 0.08 count as silence. A level of 0.18 leaves 0.1, and 0.1^0.6 * 28 + 0.6 gives
    // a target of about 7.6; from about 0.30 upward the target stays at 12.
    const double x = std::max(0.0, level - 0.08);
    // A silent input settles on a straight line instead of a faint ripple.
    const double target = x > 0 ? std::clamp(std::pow(x, 0.6) * 1.4 * 20 + 0.6, 0.3, 12.0) : 0.0;
    // Rises faster than it falls: towards 7.6, an amplitude of 0 goes to about 2.3 in one tick,
    // while 12 drops to about 11.5.
    const double factor = amplitude < target ? 0.3 : 0.12;
    const double next = amplitude + factor * (target - amplitude);
    // Steps of 12 percent approach zero without reaching it, so the tail is cut: 0.056 would
    // become 0.0493, which is below 0.05 and turns into 0.
    return target == 0 && next < flatBelow ? 0.0 : next;
}

QPainterPath UnifiedWaveformView::wavePath(QSizeF canvas, double phase, double amplitude, double offset,
                                           double share) {
    const double w = canvas.width();
    const double mid = canvas.height() / 2;
    const double a = std::min(mid - 1, amplitude * share);
    const double psi = phase + offset;
    const double pi = std::numbers::pi;
    QPainterPath path(QPointF(0, mid));
    const auto pointAt = [&](double x) {
        const double r = x / w;
        // Across the width the three sines make 6, 3 and 20 cycles. The factor e below swells the
        // wave from 1 at the edges to 1.35 in the middle.
        const double s = std::sin(psi + 12 * pi * r) + 0.3 * std::sin(1.5 * psi + 6 * pi * r) +
                         0.1 * std::sin(3 * psi + 40 * pi * r);
        const double e = 1 + 0.35 * std::pow(std::sin(pi * r), 2);
        return QPointF(x, mid + e * a * s);
    };
    int steps = 0;
    // x is computed from the step count, as adding 0.3 repeatedly would pile up rounding errors.
    for (double x = 0; x < w; x = ++steps * 0.3)
        path.lineTo(pointAt(x));
    // Closes the wave at the right edge when the width is a multiple of 0.3, such as 60. At 68 the
    // last point is 67.8 and none is added.
    if (std::abs(steps * 0.3 - w) < 1e-9)
        path.lineTo(pointAt(w));
    return path;
}

bool UnifiedWaveformView::isAnimating() const {
    return timer_ && timer_->isActive();
}

void UnifiedWaveformView::setState(bool isRecording, bool isProcessing) {
    if (isRecording == isRecording_ && isProcessing == isProcessing_)
        return;
    isRecording_ = isRecording;
    isProcessing_ = isProcessing;
    updateAnimation();
    update();
}

void UnifiedWaveformView::updateAnimation() {
    const bool wanted = isVisible() && (isRecording_ || isProcessing_);
    if (!wanted) {
        timer_.reset();
        return;
    }
    // A running timer is kept, so switching from recording to processing does not disturb the
    // rhythm.
    if (isAnimating())
        return;
    timer_ = clock_.makeTimer([this] { tick(); }, true);
    timer_->start(tickMs);
}

void UnifiedWaveformView::tick() {
    // The step is fixed per tick and not scaled by elapsed time. A falling phase moves the wave to
    // the right, and the amplitude needs the phase after this step.
    phase_ -= 0.05;
    amplitude_ = nextAmplitude(amplitude_, phase_, isRecording_, isProcessing_, monitor_.currentLevel());
    update();
}

void UnifiedWaveformView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateAnimation();
}

void UnifiedWaveformView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.reset();
}

void UnifiedWaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = isProcessing_ ? processingStateColor() : QColor(Qt::red);
    QColor glow = color;
    glow.setAlphaF(0.5f);
    for (const WaveLayer& wave : waveLayers) {
        const QPainterPath path = wavePath(size(), phase_, amplitude_, wave.offset, wave.share);
        // The half-transparent glow, 2.5 times as wide, goes over the line just drawn.
        painter.strokePath(path, QPen(color, wave.lineWidth));
        painter.strokePath(path, QPen(glow, wave.glowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}
