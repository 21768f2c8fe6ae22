/*
 * Simulates and paints a wave that reacts to the audio level or, when processing or queued,
 * flickers at random. Each tick measures the time since the last one, passes it with the level to
 * step(), which updates the State in place, then derives the wave colour and asks for a repaint.
 * Showing the widget starts the ticks, and also the monitor when neither processing nor queued;
 * hiding ends both. The options are set at construction and not changed here.
 */
#include "capture/views/WaveformView.h"

#include "capture/LocalAudioLevelMonitor.h"
#include "capture/views/WaveLayers.h"
#include "platform/Clock.h"
#include "ui/Color.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

// Scales the alpha already present and does not replace it: halving a colour at 0.6 gives 0.3.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

} // namespace

WaveformView::WaveformView(LocalAudioLevelMonitor& monitor, Clock& clock, Options options, QWidget* parent)
    : QWidget(parent), monitor_(monitor), clock_(clock), options_(options), waveColor_(Qt::red),
      lastUpdateMs_(clock.monotonicMs()) {
    setFixedSize(60, 24);
    setAttribute(Qt::WA_TranslucentBackground);
}

WaveformView::~WaveformView() = default;

// Queued takes precedence when both flags are set.
QColor WaveformView::stateColor(const Options& options) {
    if (options.isQueued)
        return QColor(Qt::yellow);
    return options.isProcessing ? processingStateColor() : QColor(Qt::red);
}

// Everything it needs comes in as arguments, so given inputs and fixed Randomness functions yield
// the same result. The order matters: the average feeds the quiet and spike checks, and these feed
// speed and boost.
void WaveformView::step(State& s, const Options& o, double dt, double level, bool monitoring,
                        const Randomness& randomness) {
    s.recentLevels.append(level);
    if (s.recentLevels.size() > 5)
        s.recentLevels.removeFirst();
    // Mean of up to five latest levels; the append above guarantees at least one, so the division
    // is sound.
    const double avg =
        std::accumulate(s.recentLevels.cbegin(), s.recentLevels.cend(), 0.0) / double(s.recentLevels.size());

    // Silence fills the timer at 2 per second and sound drains it at 4, within 0 to 1. From empty,
    // calm sets in after about 0.35 s of silence; from full, about 0.075 s of sound ends it.
    s.quietTimer = avg < 0.08 ? std::min(s.quietTimer + 2 * dt, 1.0) : std::max(s.quietTimer - 4 * dt, 0.0);
    s.isQuiet = s.quietTimer > 0.7;
    s.phase -= dt * (s.isQuiet ? o.quietWaveSpeed : o.activeWaveSpeed);

    // With five levels held, one new level shifts the average by a fifth of its difference to the
    // dropped one, so a single tick needs a jump above 0.75. The comparison must come before
    // lastAvgLevel is overwritten.
    s.spikeDetected = avg - s.lastAvgLevel > 0.15;
    s.lastAvgLevel = avg;
    // A jump from silence to 0.8 gives 0.75 + 0.68 = 1.43 at once, whereas the slow path would
    // give 0.064. The smoothed level can thus exceed 1.
    s.smoothedLevel = s.spikeDetected ? 0.75 + 0.85 * level + 0.15 * s.smoothedLevel
                                      : 0.08 * level + 0.92 * s.smoothedLevel;

    if (!o.isProcessing && !o.isQueued && monitoring) {
        s.reactiveBoost = std::pow(s.smoothedLevel, 0.8) * 1.2;
    } else {
        // 15 of the 101 possible rolls start a flicker. The decay applies in the same tick, so a
        // boost of 0.6 shows as 0.45 and is gone three ticks later.
        if (randomness.roll() >= 86)
            s.reactiveBoost = randomness.boost();
        s.reactiveBoost = std::max(s.reactiveBoost - 0.15, 0.0);
    }
    const double base = o.isQueued ? 3.5 : (o.isProcessing ? 4.5 : 4.0);
    // The slow sine adds up to 1.5 either way, and a boost of 0.3 adds 6. std::clamp requires
    // minAmplitude not to exceed maxAmplitude.
    s.amplitude = std::clamp(std::sin(s.phase * 0.2) * 1.5 + base + s.reactiveBoost * 20, o.minAmplitude,
                             o.maxAmplitude);
}

bool WaveformView::isAnimating() const {
    return timer_ && timer_->isActive();
}

void WaveformView::tick() {
    const qint64 now = clock_.monotonicMs();
    // Measured time keeps the wave speed right when ticks come late; smoothing and boost decay go
    // by tick count instead.
    const double dt = double(now - lastUpdateMs_) / 1000.0;
    lastUpdateMs_ = now;
    // Built once and shared by all instances. bounded(101) excludes its limit, so the roll is 0 to
    // 100.
    static const Randomness random{[] { return int(QRandomGenerator::global()->bounded(101)); },
                                   [] { return 0.2 + 0.4 * QRandomGenerator::global()->generateDouble(); }};
    step(state_, options_, dt, monitor_.currentLevel(), monitor_.isMonitoring(), random);
    // Opacity runs from 0.6 without boost to full at a boost of 0.5.
    waveColor_ = withAlpha(stateColor(options_), std::min(0.6 + 0.8 * state_.reactiveBoost, 1.0));
    update();
}

void WaveformView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!options_.isProcessing && !options_.isQueued)
        monitor_.startMonitoring();
    // Restarted here so that time spent hidden does not arrive as one huge step in the first tick.
    lastUpdateMs_ = clock_.monotonicMs();
    timer_ = clock_.makeTimer([this] { tick(); }, true);
    timer_->start(tickMs);
}

void WaveformView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.reset();
    monitor_.stopMonitoring();
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QColor colour = stateColor(options_);
    const QRectF area(0, 0, w, h);
    if (options_.waveBgTintOpacity > 0) {
        const QColor second = options_.isQueued       ? withAlpha(QColor(Qt::yellow), 0.7)
                              : options_.isProcessing ? withAlpha(processingStateColor(), 0.7)
                                                      : QColor::fromRgbF(1.0f, 0.3f, 0.3f);
        QLinearGradient gradient(0, 0, w, h);
        gradient.setColorAt(0, withAlpha(colour, options_.waveBgTintOpacity));
        // The far corner gets half the tint on top of the colour's own alpha: with a tint of 0.2,
        // a processing view ends at 0.7 * 0.5 * 0.2 = 0.07.
        gradient.setColorAt(1, withAlpha(second, 0.5 * options_.waveBgTintOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(area, options_.waveBgCornerRadius, options_.waveBgCornerRadius);
    }
    if (options_.waveBgBorderOpacity > 0) {
        painter.setPen(QPen(withAlpha(colour, options_.waveBgBorderOpacity), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, options_.waveBgCornerRadius, options_.waveBgCornerRadius);
    }
    const double pi = std::numbers::pi;
    for (const WaveLayer& wave : waveLayers) {
        // Kept one pixel inside half the height, which is 11 here; at the default maximum of 12
        // the largest layer reaches 9.
        const double a = std::min(state_.amplitude * wave.share, h / 2 - 1);
        const double psi = state_.phase + wave.offset;
        QPainterPath path(QPointF(0, h / 2));
        int steps = 0;
        // The small tolerance lets the point at the right edge in despite rounding: 200 steps of
        // 0.3 make the width of 60.
        for (double x = 0; x < w + 1e-9; x = ++steps * 0.3) {
            const double r = x / w;
            path.lineTo(x, h / 2 + a * (std::sin(psi + 12 * pi * r) + 0.3 * std::sin(1.5 * psi + 6 * pi * r) +
                                        0.1 * std::sin(3 * psi + 40 * pi * r)));
        }
        painter.strokePath(path, QPen(waveColor_, wave.lineWidth));
        painter.strokePath(path, QPen(withAlpha(waveColor_, 0.5), wave.glowWidth, Qt::SolidLine, Qt::RoundCap,
                                      Qt::RoundJoin));
    }
}
