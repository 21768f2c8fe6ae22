/*
 * Paints the classic pill and turns a click on it into one request to toggle recording. The look
 * comes from the options given at construction plus two things that change: the pulse, renewed by
 * a timer that lives only between show and hide, and the pressed flag, set and cleared by the
 * mouse. The waves are a child widget that paints itself and is placed again on every resize.
 */
#include "capture/views/RecordingIndicatorView.h"

#include "capture/views/CrossMark.h"
#include "core/Notifications.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double radius = 20;
constexpr QSizeF pill{163, 52}; // 20 + dot 19 + 12 + waves 60 + 12 + button 32 pulled in by 5 and 7 + 20
// Left edges inside the pill: 20 + 19 + 12 = 51 for the waves, then 51 + 60 + 12 - 5 = 118 for the
// 32 wide button.
constexpr double waveX = 51;
constexpr double buttonX = 118;

// The waves are told whether there is a queue position, not which one.
WaveformView::Options waveOptions(const RecordingIndicatorView::Options& o) {
    WaveformView::Options w;
    w.isProcessing = o.isProcessing;
    w.isQueued = o.queuePosition.has_value();
    w.activeWaveSpeed = o.activeWaveSpeed;
    w.quietWaveSpeed = o.quietWaveSpeed;
    w.waveBgTintOpacity = o.waveBgTintOpacity;
    w.waveBgBorderOpacity = o.waveBgBorderOpacity;
    w.waveBgCornerRadius = o.waveBgCornerRadius;
    return w;
}

} // namespace

// waveOptions() reads the member options_, not the moved-from parameter; this works because the
// header declares options_ before waveform_.
RecordingIndicatorView::RecordingIndicatorView(LocalAudioLevelMonitor& monitor, Clock& clock,
                                               NotificationCenter& notifications, Options options,
                                               QWidget* parent)
    : QWidget(parent), clock_(clock), notifications_(notifications), options_(std::move(options)),
      waveform_(new WaveformView(monitor, clock, waveOptions(options_), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(pill.toSize());
}

RecordingIndicatorView::~RecordingIndicatorView() = default;

QColor RecordingIndicatorView::stateColor(const Options& options) {
    return WaveformView::stateColor(waveOptions(options));
}

// Queued or processing, the dot keeps the steady state colour and the pulse has no effect.
QColor RecordingIndicatorView::dotColor(const Options& options, double p) {
    if (options.queuePosition || options.isProcessing)
        return stateColor(options);
    const float gb = float(std::max(0.0, 0.2 - 0.2 * p));
    return QColor::fromRgbF(float(0.6 + 0.4 * p), gb, gb, 1.0f);
}

QRectF RecordingIndicatorView::pillRect() const {
    return QRectF((width() - pill.width()) / 2, (height() - pill.height()) / 2, pill.width(), pill.height());
}

bool RecordingIndicatorView::isAnimating() const {
    return timer_ && timer_->isActive();
}

void RecordingIndicatorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_ = clock_.makeTimer(
        [this] {
            // At the default speed of 1.2 the sine repeats every 2 * pi / 3.6, about 1.75 seconds.
            const double t = double(clock_.now().toMSecsSinceEpoch()) / 1000.0;
            pulseIntensity_ = 0.5 + 0.5 * std::sin(t * options_.pulseSpeed * 3);
            update();
        },
        true);
    timer_->start(pulseTickMs);
}

void RecordingIndicatorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.reset();
}

void RecordingIndicatorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRectF area = pillRect();
    // At width 180 the pill starts at 8.5, so the waves belong at 59.5, which is cut to 59.
    waveform_->move(int(area.x() + waveX), int(area.center().y() - waveform_->height() / 2.0));
}

void RecordingIndicatorView::mousePressEvent(QMouseEvent* event) {
    isPressed_ = true;
    update();
    event->accept();
}

void RecordingIndicatorView::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no press on this view before it posts nothing.
    if (!isPressed_)
        return;
    isPressed_ = false;
    update();
    // The stop button and the pill ask for the same thing; one click asks once.
    notifications_.post(Notifications::toggleRecordingRequest);
    event->accept();
}

void RecordingIndicatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = pillRect();
    // Shrinks the drawing about the pill's middle; the waves, being a child widget, keep their
    // size.
    if (isPressed_) {
        painter.translate(area.center());
        painter.scale(0.98, 0.98);
        painter.translate(-area.center());
    }
    const QColor colour = stateColor(options_);
    const QColor tint = options_.bgTintColor.value_or(colour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, isPressed_ ? 0.80f : 0.85f)); // brighter while pressed
    painter.drawRoundedRect(area, radius, radius);
    if (options_.bgTintOpacity > 0) {
        QColor c = tint;
        c.setAlphaF(float(options_.bgTintOpacity));
        painter.setBrush(c);
        painter.drawRoundedRect(area, radius, radius);
    }
    // A pen of width 0 would still draw a one pixel line, so a zero width has to skip this block.
    if (options_.borderOpacity > 0 && options_.borderWidth > 0) {
        QColor c = tint;
        c.setAlphaF(float(options_.borderOpacity));
        // Half the line width inwards keeps the stroke within the pill.
        const double inset = options_.borderWidth / 2;
        painter.setPen(QPen(c, options_.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius, radius);
    }
    QLinearGradient gloss(area.topLeft(), area.bottomLeft());
    gloss.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.15f));
    gloss.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.05f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, isPressed_ ? 0.3f : 0.1f), 1));
    painter.setBrush(gloss);
    painter.drawRoundedRect(area, radius, radius);

    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor(options_, pulseIntensity_));
    painter.drawEllipse(QRectF(area.x() + 20, area.center().y() - 9.5, 19, 19));
    // With a queue position no button is drawn. Otherwise its middle is 118 + 16 = 134 from the
    // pill's left edge.
    if (!options_.queuePosition) {
        const QPointF centre(area.x() + buttonX + 16, area.center().y());
        painter.setBrush(colour);
        painter.setPen(QPen(colour, 2));
        painter.drawEllipse(centre, 9, 9);
        CrossMark::draw(painter, centre);
    }
}
