/*
 * Draws a scaled-down recording pill and keeps it moving with a made-up level. Showing the widget
 * starts a timer; each tick works out pulse, level, phase and amplitude from the time and asks for
 * a repaint of just the parts that move. Painting copies a cached background and draws the dot and
 * the bar or waves over it. Positions are in unscaled pill units; painting and repaint areas must
 * go through the same transform to match.
 */
#include "capture/views/RecordingIndicatorPreview.h"

#include "capture/views/CrossMark.h"
#include "capture/views/WaveLayers.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double pillWidth = 19 + 12 + 60 + 12 + 20 + 40; // dot, level visual, cross, paddings
constexpr double pillHeight = 24 + 20;
// A point per point of width looks the same on screen as one every 0.3 and costs a third of the stroking.
constexpr double drawingStep = 1.0;

double now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// Gives the scale and the unscaled size: "small" makes a widget of 0.5 * 200 by 0.5 * 60, so 100
// by 30, and the fallback one of 224 by 64.
RecordingIndicatorPreview::Frame RecordingIndicatorPreview::frameFor(const QString& size) {
    if (size == QLatin1String("small"))
        return {0.5, 200, 60};
    if (size == QLatin1String("large"))
        return {1.0, 360, 100};
    return {0.8, 280, 80};
}

// Swings between 0.15 and 0.35 once every 3 seconds. Times 3.6 that is 0.54 to 1.26, so the meter
// passes through green, yellow and red and is full at the top.
float RecordingIndicatorPreview::simulatedLevel(double t) {
    return float(std::sin(2 * pi * t / 3) * 0.1 + 0.25);
}

double RecordingIndicatorPreview::pulseIntensity(double t) {
    return std::sin(t * 1.2 * 3) * 0.5 + 0.5;
}

// At level 0.25 the power is about 0.33, giving 0.33 * 24 + 4 = 11.9; louder levels soon reach the
// cap of 12.
double RecordingIndicatorPreview::waveAmplitude(float level, bool animating) {
    if (!animating)
        return 8;
    const double raised = std::pow(double(level), 0.8);
    // pow() of a negative level with a fractional exponent is NaN, which would pass through the
    // max and min below.
    if (std::isnan(raised))
        return 2;
    return std::min(std::max(raised * 1.2 * 20 + 4, 2.0), 12.0);
}

double RecordingIndicatorPreview::meterFraction(float level, bool animating) {
    return animating ? std::clamp(double(level) * 3.6, 0.0, 1.0) : 0.0;
}

// The limits apply to the level times 3.6, so yellow starts above about 0.167 and red above about
// 0.236: level 0.2 gives 0.72, which is yellow.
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

// Adds three sines of 6, 3 and 20 cycles across the canvas around its middle line. The phase
// enters them with the factors 1, 1.5 and 3, so the shape changes as it runs instead of just
// sliding. The step must be above zero, or the loop would not end.
QPainterPath RecordingIndicatorPreview::wavePath(QSizeF canvas, double phase, double amplitude, double offset,
                                                 double share, double step) {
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
    // x comes from the index so that rounding errors do not add up. Width 60 and step 1 give
    // points at 0 to 59, and the check below adds 60; width 10 and step 3 end at 9.
    for (double x = 0; x < w; x = ++i * step)
        path.lineTo(x, y(x));
    if (std::abs(i * step - w) < 1e-9)
        path.lineTo(w, y(w));
    return path;
}

RecordingIndicatorPreview::RecordingIndicatorPreview(const QString& style, const QString& size,
                                                     QWidget* parent)
    : QWidget(parent), style_(style), frame_(frameFor(size)) {
    timer_.setInterval(frameMs);
    connect(&timer_, &QTimer::timeout, this, &RecordingIndicatorPreview::tick);
    setFixedSize(sizeHint());
}

void RecordingIndicatorPreview::setStyle(const QString& style) {
    style_ = style;
    updateMoving();
}

QSize RecordingIndicatorPreview::sizeHint() const {
    return QSize(int(std::ceil(frame_.baseWidth * frame_.scale)),
                 int(std::ceil(frame_.baseHeight * frame_.scale)));
}

void RecordingIndicatorPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animating_ = true;
    pulse_ = pulseIntensity(now());
    // The clock restarts at zero, so both marks must too; an old mark would make the first tick's
    // time difference negative.
    clock_.start();
    lastTickMs_ = 0;
    lastLevelMs_ = 0;
    timer_.start();
}

void RecordingIndicatorPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing runs while the preview is off screen.
    timer_.stop();
    animating_ = false;
    // Level and bar go back to zero so that the next show starts from an empty meter.
    level_ = 0;
    meterShown_.jumpTo(0);
}

void RecordingIndicatorPreview::tick() {
    const double t = now();
    const qint64 elapsed = clock_.elapsed();
    if (animating_ && elapsed - lastLevelMs_ >= levelStepMs) {
        level_ = simulatedLevel(t);
        lastLevelMs_ = elapsed;
    }
    pulse_ = pulseIntensity(t);
    phase_ -= 0.075 * double(elapsed - lastTickMs_) / waveStepMs;
    meterShown_.setTarget(meterFraction(level_, animating_));
    meterShown_.advance(double(elapsed - lastTickMs_) / 1000.0);
    lastTickMs_ = elapsed;
    amplitude_ = waveAmplitude(level_, animating_);
    updateMoving();
}

// The calls act on a point in reverse order: the pill's middle goes to the origin, is scaled there
// and then lands in the widget's middle.
QTransform RecordingIndicatorPreview::pillTransform() const {
    QTransform transform;
    transform.translate(width() / 2.0, height() / 2.0);
    transform.scale(frame_.scale, frame_.scale);
    transform.translate(-pillWidth / 2, -pillHeight / 2);
    return transform;
}

namespace {

// Where the parts that move sit in the pill.
constexpr double midY = pillHeight / 2;
const QRectF dotArea(20, midY - 9.5, 19, 19);
const QRectF visualArea(20 + 19 + 12, midY - 12, 60, 24);

} // namespace

void RecordingIndicatorPreview::updateMoving() {
    const QTransform transform = pillTransform();
    // Only the dot and the level visual are drawn again; the glow reaches a little beyond the wave.
    update(transform.mapRect(dotArea).toAlignedRect().adjusted(-1, -1, 1, 1));
    update(transform.mapRect(visualArea.adjusted(-3, -3, 3, 3)).toAlignedRect());
}

void RecordingIndicatorPreview::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    // A new device pixel ratio, as on another screen, also makes the cached pixmap the wrong size
    // and has it drawn again.
    if (background_.size() != size() * ratio) {
        background_ = QPixmap(size() * ratio);
        background_.setDevicePixelRatio(ratio);
        background_.fill(Qt::transparent);
        QPainter painter(&background_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(pillTransform());
        paintBackground(painter);
    }
    QPainter painter(this);
    // Only what is drawn again is copied: a whole-widget copy each frame costs more than the waves.
    for (const QRect& area : event->region())
        painter.drawPixmap(area, background_,
                           QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(pillTransform());
    paintMoving(painter);
}

void RecordingIndicatorPreview::paintBackground(QPainter& painter) const {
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

    // The middle of the 20 wide cross slot: 111 + 12 + 10 = 133. Radius 9 plus half of the 2 wide
    // pen fills that slot.
    const QPointF cross(visualArea.right() + 12 + 10, midY);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::red));
    painter.drawEllipse(cross, 9, 9);
    painter.setPen(QPen(QColor(Qt::red), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(cross, 9, 9);
    CrossMark::draw(painter, cross);
}

void RecordingIndicatorPreview::paintMoving(QPainter& painter) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor(pulse_));
    painter.drawEllipse(dotArea);

    if (style_ == QLatin1String("meter")) {
        const QRectF track(visualArea.left(), midY - 6, visualArea.width(), 12);
        QColor gray(Qt::gray);
        gray.setAlphaF(0.3f);
        painter.setBrush(gray);
        gray.setAlphaF(0.5f);
        painter.setPen(QPen(gray, 1));
        painter.drawRoundedRect(track, 6, 6);
        painter.setPen(Qt::NoPen);
        // The colour follows the latest level at once while the bar's width is on a spring, so the
        // two can differ for a moment.
        painter.setBrush(meterColor(level_, animating_));
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * meterShown_.value(), 12), 6,
                                6);
        return;
    }
    painter.translate(visualArea.topLeft());
    painter.setBrush(Qt::NoBrush);
    for (const WaveLayer& wave : waveLayers) {
        const QPainterPath path =
            wavePath(visualArea.size(), phase_, amplitude_, wave.offset, wave.share, drawingStep);
        painter.setPen(QPen(QColor(Qt::red), wave.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(path);
        // The glow is the wave widened into a band and filled without antialiasing: at half opacity it looks
        // like the wide round stroke, and an antialiased fill hands each frame to the raster engine's thread
        // pool, which alone cost more than the 5 % of a core the page may take.
        QPolygonF band(2 * path.elementCount());
        const double half = wave.glowWidth / 2;
        // The upper edge fills the polygon from the front and the lower edge from the back, so the
        // outline runs round the band: with three points the upper ones are 0, 1, 2 and the lower
        // ones 5, 4, 3.
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPointF point = path.elementAt(i);
            band[i] = point - QPointF(0, half);
            band[band.size() - 1 - i] = point + QPointF(0, half);
        }
        QColor glow(Qt::red);
        glow.setAlphaF(0.5f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawPolygon(band);
        // The next wave's line needs smoothing again, and no brush, or drawPath() would fill the
        // curve.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
    }
}
