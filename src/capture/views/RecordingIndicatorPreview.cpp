#include "capture/views/RecordingIndicatorPreview.h"

#include "capture/views/CrossMark.h"
#include "capture/views/WaveLayers.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr int levelEveryTicks = 5;
constexpr double pillWidth = 19 + 12 + 60 + 12 + 20 + 40; // dot, level visual, cross, paddings
constexpr double pillHeight = 24 + 20;

double now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

RecordingIndicatorPreview::Frame RecordingIndicatorPreview::frameFor(const QString& size) {
    if (size == QLatin1String("small"))
        return {0.5, 200, 60};
    if (size == QLatin1String("large"))
        return {1.0, 360, 100};
    return {0.8, 280, 80};
}

float RecordingIndicatorPreview::simulatedLevel(double t) {
    return float(std::sin(2 * pi * t / 3) * 0.1 + 0.25);
}

double RecordingIndicatorPreview::pulseIntensity(double t) {
    return std::sin(t * 1.2 * 3) * 0.5 + 0.5;
}

double RecordingIndicatorPreview::waveAmplitude(float level, bool animating) {
    if (!animating)
        return 8;
    const double raised = std::pow(double(level), 0.8);
    if (std::isnan(raised))
        return 2;
    return std::min(std::max(raised * 1.2 * 20 + 4, 2.0), 12.0);
}

double RecordingIndicatorPreview::meterFraction(float level, bool animating) {
    return animating ? std::clamp(double(level) * 3.6, 0.0, 1.0) : 0.0;
}

QColor RecordingIndicatorPreview::meterColor(float level, bool animating) {
    if (!animating)
        return QColor(Qt::green);
    const double v = double(level) * 3.6;
    if (v >= 1)
        return QColor(Qt::red);
    if (v < 0)
        return QColor(Qt::green);
    if (v > 0.85)
        return QColor(Qt::red);
    if (v > 0.6)
        return QColor(Qt::yellow);
    return QColor(Qt::green);
}

QColor RecordingIndicatorPreview::dotColor(double p) {
    const double other = std::max(0.0, 0.2 - 0.2 * p);
    return QColor::fromRgbF(float(0.6 + 0.4 * p), float(other), float(other));
}

QPainterPath RecordingIndicatorPreview::wavePath(QSizeF canvas, double phase, double amplitude, double offset,
                                                 double share) {
    const double w = canvas.width();
    const double mid = canvas.height() / 2;
    const double phi = phase + offset;
    const double a = std::min(mid - 1, amplitude * share);
    const auto y = [&](double x) {
        const double t = x / w;
        return mid + a * (std::sin(phi + 2 * pi * 6 * t) + 0.3 * std::sin(1.5 * phi + 2 * pi * 3 * t) +
                          0.1 * std::sin(3 * phi + 2 * pi * 20 * t));
    };
    QPainterPath path(QPointF(0, mid));
    if (w <= 0)
        return path;
    int i = 0;
    for (double x = 0; x < w; x = ++i * 0.3)
        path.lineTo(x, y(x));
    if (std::abs(i * 0.3 - w) < 1e-9)
        path.lineTo(w, y(w));
    return path;
}

RecordingIndicatorPreview::RecordingIndicatorPreview(const QString& style, const QString& size,
                                                     QWidget* parent)
    : QWidget(parent), style_(style), frame_(frameFor(size)) {
    timer_.setInterval(tickMs);
    connect(&timer_, &QTimer::timeout, this, &RecordingIndicatorPreview::tick);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void RecordingIndicatorPreview::setStyle(const QString& style) {
    style_ = style;
    update();
}

QSize RecordingIndicatorPreview::sizeHint() const {
    return QSize(int(std::ceil(frame_.baseWidth * frame_.scale)),
                 int(std::ceil(frame_.baseHeight * frame_.scale)));
}

void RecordingIndicatorPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animating_ = true;
    ticks_ = 0;
    pulse_ = pulseIntensity(now());
    timer_.start();
}

void RecordingIndicatorPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing runs while the preview is off screen.
    timer_.stop();
    animating_ = false;
    level_ = 0;
}

void RecordingIndicatorPreview::tick() {
    const double t = now();
    if (++ticks_ % levelEveryTicks == 0 && animating_)
        level_ = simulatedLevel(t);
    pulse_ = pulseIntensity(t);
    phase_ -= 0.075;
    amplitude_ = waveAmplitude(level_, animating_);
    // The bar follows its target with a short, damped ease.
    meterShown_ += (meterFraction(level_, animating_) - meterShown_) * 0.25;
    update();
}

void RecordingIndicatorPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(frame_.scale, frame_.scale);
    painter.translate(-pillWidth / 2, -pillHeight / 2);
    paintPill(painter);
}

void RecordingIndicatorPreview::paintPill(QPainter& painter) {
    const QRectF pill(0, 0, pillWidth, pillHeight);
    QPainterPath shape;
    shape.addRoundedRect(pill, 20, 20);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.8f));
    QColor border(Qt::red);
    border.setAlphaF(0.6f);
    painter.setPen(QPen(border, 1));
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    QLinearGradient gloss(pill.topLeft(), pill.bottomLeft());
    gloss.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.15f));
    gloss.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.05f));
    painter.fillPath(shape, gloss);

    const double midY = pillHeight / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor(pulse_));
    painter.drawEllipse(QPointF(20 + 9.5, midY), 9.5, 9.5);

    const QRectF visual(20 + 19 + 12, midY - 12, 60, 24);
    if (style_ == QLatin1String("meter")) {
        const QRectF track(visual.left(), midY - 6, visual.width(), 12);
        QColor gray(Qt::gray);
        gray.setAlphaF(0.3f);
        painter.setBrush(gray);
        gray.setAlphaF(0.5f);
        painter.setPen(QPen(gray, 1));
        painter.drawRoundedRect(track, 6, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(meterColor(level_, animating_));
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * meterShown_, 12), 6, 6);
    } else {
        painter.save();
        painter.translate(visual.topLeft());
        painter.setBrush(Qt::NoBrush);
        for (const WaveLayer& wave : waveLayers) {
            const QPainterPath path = wavePath(visual.size(), phase_, amplitude_, wave.offset, wave.share);
            painter.setPen(QPen(QColor(Qt::red), wave.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.drawPath(path);
            QColor glow(Qt::red);
            glow.setAlphaF(0.5f);
            painter.setPen(QPen(glow, wave.glowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path);
        }
        painter.restore();
    }

    const QPointF cross(visual.right() + 12 + 10, midY);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::red));
    painter.drawEllipse(cross, 9, 9);
    painter.setPen(QPen(QColor(Qt::red), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(cross, 9, 9);
    CrossMark::draw(painter, cross);
}
