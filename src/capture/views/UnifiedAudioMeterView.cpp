/*
 * Shows a level as a bar whose width runs on a spring. setState() stores the state and turns it
 * into a target; the spring's changes trigger repaints, and painting takes the width from the
 * spring but the colour from the stored state.
 */
#include "capture/views/UnifiedAudioMeterView.h"

#include "ui/Color.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Level 0.1 becomes 0.36; from about 0.28 on the bar is full.
double scaled(float audioLevel) {
    return std::clamp(double(audioLevel) * 3.6, 0.0, 1.0);
}

} // namespace

UnifiedAudioMeterView::UnifiedAudioMeterView(QWidget* parent) : QWidget(parent) {
    setFixedSize(68, 12);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&level_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Processing wins over recording and ignores the level: the value swings between 0.6 and 1 about
// every 3.14 seconds.
double UnifiedAudioMeterView::displayLevel(bool isRecording, bool isProcessing, float audioLevel,
                                           double timeSeconds) {
    if (isProcessing)
        return 0.8 + 0.2 * std::sin(2 * timeSeconds);
    return isRecording ? scaled(audioLevel) : 0.0;
}

// The limits apply to the scaled level, so yellow starts above about 0.167 of the raw level and
// red above about 0.236.
QColor UnifiedAudioMeterView::meterColor(bool isRecording, bool isProcessing, float audioLevel) {
    if (isProcessing)
        return processingStateColor();
    if (!isRecording)
        return QColor(Qt::green);
    const double v = scaled(audioLevel);
    if (v > 0.85)
        return QColor(Qt::red);
    if (v > 0.6)
        return QColor(Qt::yellow);
    return QColor(Qt::green);
}

void UnifiedAudioMeterView::setState(bool isRecording, bool isProcessing, float audioLevel,
                                     double timeSeconds) {
    isRecording_ = isRecording;
    isProcessing_ = isProcessing;
    audioLevel_ = audioLevel;
    const double target = displayLevel(isRecording, isProcessing, audioLevel, timeSeconds);
    // An unchanged target leaves the spring as it is.
    if (target == targetLevel_)
        return;
    targetLevel_ = target;
    // Hidden, nothing is drawn: the level is simply where it should be when the bar shows again.
    if (!isVisible())
        level_.jumpTo(target);
    else
        level_.setTarget(target);
}

void UnifiedAudioMeterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor gray(Qt::gray);
    gray.setAlphaF(0.3f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gray);
    painter.drawRoundedRect(track, 6, 6);
    gray.setAlphaF(0.5f);
    painter.setPen(QPen(gray, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track, 6, 6);
    // The clamp keeps the bar inside the widget should the spring pass its target; a value of 0.5
    // fills 34 of the 68 pixels.
    const double fill = std::clamp(level_.value(), 0.0, 1.0) * width();
    if (fill > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(meterColor(isRecording_, isProcessing_, audioLevel_));
        painter.drawRoundedRect(QRectF(0, 0, fill, height()), 6, 6);
    }
}
