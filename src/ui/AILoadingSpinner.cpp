/*
 * Paints a fixed ring and a moving arc from two values, an angle and a scale. Two endless
 * animations write these values and ask for a repaint each time. The show event resets the values
 * and starts the animations, the hide event stops them, so nothing ticks while the spinner is
 * hidden.
 */
#include "ui/AILoadingSpinner.h"

#include "ui/Theme.h"

#include <QConicalGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

AILoadingSpinner::AILoadingSpinner(qreal size, qreal lineWidth, QWidget* parent)
    : QWidget(parent), size_(size), lineWidth_(lineWidth), rotation_(new QVariantAnimation(this)),
      pulse_(new QVariantAnimation(this)) {
    // Whole pixels, rounded up so that a fractional size fits: 12.5 gives a 13 pixel widget, while
    // the painting keeps to 12.5.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    rotation_->setStartValue(0.0);
    rotation_->setEndValue(360.0);
    rotation_->setDuration(1200);
    rotation_->setLoopCount(-1);
    connect(rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        rotationAngle_ = value.toReal();
        update();
    });
    // One loop is 1.0 -> 0.9 -> 1.0 over 3 s: eased both ways, as a reversing animation would.
    pulse_->setDuration(3000);
    pulse_->setLoopCount(-1);
    pulse_->setStartValue(1.0);
    pulse_->setKeyValueAt(0.5, 0.9);
    pulse_->setEndValue(1.0);
    // An easing curve set here would bend the whole 3 s loop, not each half, so the value stays
    // linear and the handler below does the easing.
    pulse_->setEasingCurve(QEasingCurve::Linear);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal linear = value.toReal();
        // Ease in and out within each half.
        const qreal t = (1.0 - linear) / 0.1;
        // At 375 ms the linear value is 0.975, so t is 0.25, the eased value 0.125 and the scale
        // 0.9875. The bound keeps rounding errors from pushing the progress outside 0 to 1.
        const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(qBound(0.0, t, 1.0));
        pulseScale_ = 1.0 - 0.1 * eased;
        update();
    });
}

bool AILoadingSpinner::isAnimating() const {
    return rotation_->state() == QAbstractAnimation::Running;
}

QSize AILoadingSpinner::sizeHint() const {
    return {int(std::ceil(size_)), int(std::ceil(size_))};
}

void AILoadingSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rotationAngle_ = 0;
    pulseScale_ = 1.0;
    rotation_->start();
    pulse_->start();
}

void AILoadingSpinner::hideEvent(QHideEvent* event) {
    // Stopped before the reset, so that no further tick overwrites the resting values.
    rotation_->stop();
    pulse_->stop();
    rotationAngle_ = 0;
    pulseScale_ = 1.0;
    QWidget::hideEvent(event);
}

void AILoadingSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, size_, size_);
    // A pen draws half its width on either side of the path. With size 16 and line width 2 the
    // circle is 14 wide and its stroke just reaches the edge of the frame.
    const QRectF circle = frame.adjusted(lineWidth_ / 2, lineWidth_ / 2, -lineWidth_ / 2, -lineWidth_ / 2);

    painter.setPen(
        QPen(QColor::fromRgbF(1, 1, 1, 0.2f), lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    const QColor accent = Theme::color(NamedColor::AppAccentColor, this);
    QColor faint = accent;
    faint.setAlphaF(0.3f);
    // Moves the origin to the centre, turns and scales, then moves it back; without this the arc
    // would swing around the top left corner. The ring is already painted by now and stays still.
    // The scale thins the arc's pen too.
    painter.translate(frame.center());
    painter.rotate(rotationAngle_);
    painter.scale(pulseScale_, pulseScale_);
    painter.translate(-frame.center());
    // Qt's conical gradient runs counter-clockwise from its angle; mirrored so the colours follow the arc.
    QConicalGradient gradient(frame.center(), 0);
    // The stops are symmetric. The arc covers positions 1.0 down to 0.25, so with an opaque accent
    // it starts at 30 % opacity and ends at about 82 %.
    gradient.setColorAt(0.0, faint);
    gradient.setColorAt(1.0 / 3, accent);
    gradient.setColorAt(2.0 / 3, accent);
    gradient.setColorAt(1.0, faint);
    painter.setPen(QPen(QBrush(gradient), lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    // Three quarters of the outline from the rightmost point, clockwise on screen.
    painter.drawArc(circle, 0, -270 * 16);
}
