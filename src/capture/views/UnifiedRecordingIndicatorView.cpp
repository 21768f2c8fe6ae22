/*
 * Shows the recording and processing state as a pill with a pulsing dot, a level visual and a stop
 * button, and runs the level monitor to match. Changes of state, new levels and pulse ticks all
 * end in refreshVisuals(), which hands the current state to the child widgets; the view itself
 * paints only the pill and the dot. The timer exists only while the view is visible and recording
 * or processing, whereas the monitor may keep running through a hide.
 */
#include "capture/views/UnifiedRecordingIndicatorView.h"

#include "capture/LocalAudioLevelMonitor.h"
#include "capture/RecordingIndicatorStyle.h"
#include "capture/UnifiedRecordingIndicatorState.h"
#include "capture/views/CrossMark.h"
#include "capture/views/UnifiedAudioMeterView.h"
#include "capture/views/UnifiedWaveformView.h"
#include "core/Notifications.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/Color.h"

#include <QAbstractButton>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double cornerRadius = 20;

// Positions inside the pill: 20 padding, dot 20 (+1), 12, level 68, 12, button 40 pulled in by 8 and 10.
constexpr double dotX = 20;
constexpr double dotSize = 20;
constexpr double levelX = 53;
constexpr double buttonX = 125;
constexpr double buttonSize = 40;

double secondsSinceEpoch(const Clock& clock) {
    return double(clock.now().toMSecsSinceEpoch()) / 1000.0;
}

// The stop button: the state colour's circle with the cross, disabled (and half faded) while processing.
class IndicatorStopButton final : public QAbstractButton {
public:
    // The button takes no focus, so a click leaves the keyboard focus where it was. Its text is
    // translated in the view's context because this class has no Q_OBJECT of its own.
    explicit IndicatorStopButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(UnifiedRecordingIndicatorView::tr("Stop recording"));
        resize(int(buttonSize), int(buttonSize));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Disabled stands for processing here, since refreshVisuals() sets the one from the other.
        const QColor color = UnifiedRecordingIndicatorView::stateColor(!isEnabled());
        painter.setOpacity(isEnabled() ? 1.0 : 0.5);
        const QPointF centre = QRectF(rect()).center();
        painter.setBrush(color);
        painter.setPen(QPen(color, 2));
        painter.drawEllipse(centre, 9, 9);
        CrossMark::draw(painter, centre);
    }
};

} // namespace

UnifiedRecordingIndicatorView::UnifiedRecordingIndicatorView(UnifiedRecordingIndicatorState& state,
                                                             LocalAudioLevelMonitor& monitor,
                                                             UserDefaults& defaults, Clock& clock,
                                                             NotificationCenter& notifications,
                                                             QWidget* parent)
    : QWidget(parent), state_(state), monitor_(monitor), defaults_(defaults), clock_(clock),
      notifications_(notifications), waveform_(new UnifiedWaveformView(monitor, clock, this)),
      meter_(new UnifiedAudioMeterView(this)), stopButton_(new IndicatorStopButton(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(pillSize);
    setAccessibleName(tr("Recording indicator"));
    connect(&state_, &UnifiedRecordingIndicatorState::isRecordingChanged, this,
            &UnifiedRecordingIndicatorView::recordingChanged);
    connect(&state_, &UnifiedRecordingIndicatorState::isProcessingChanged, this,
            &UnifiedRecordingIndicatorView::processingChanged);
    connect(&monitor_, &LocalAudioLevelMonitor::levelsChanged, this,
            &UnifiedRecordingIndicatorView::refreshVisuals);
    connect(stopButton_, &QAbstractButton::clicked, this, &UnifiedRecordingIndicatorView::stopTapped);
    // A style changed in the settings takes effect at once, without building the view again.
    connect(&defaults_, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(indicatorStyleKey))
            applyStyle();
    });
    // The signals only report later changes, so the style and state of this moment are taken over
    // by hand.
    applyStyle();
    refreshVisuals();
}

UnifiedRecordingIndicatorView::~UnifiedRecordingIndicatorView() = default;

QColor UnifiedRecordingIndicatorView::stateColor(bool isProcessing) {
    return isProcessing ? processingStateColor() : QColor(Qt::red);
}

// Goes from dull red (0.6, 0.2, 0.2) at pulse 0 to pure red at 1. While processing the pulse has
// no effect.
QColor UnifiedRecordingIndicatorView::dotColor(bool isProcessing, double p) {
    if (isProcessing)
        return processingStateColor();
    return QColor::fromRgbF(float(0.6 + 0.4 * p), float(std::max(0.0, 0.2 - 0.2 * p)),
                            float(std::max(0.0, 0.2 - 0.2 * p)), 1.0f);
}

// Maps the sine to 0 to 1; it repeats every 2 * pi / 3.6, about 1.75 seconds. As it depends on the
// clock alone, a restarted timer picks up the pulse where it should be by then.
double UnifiedRecordingIndicatorView::pulseIntensityAt(double seconds) {
    return std::sin(seconds * 1.2 * 3.0) * 0.5 + 0.5;
}

QRectF UnifiedRecordingIndicatorView::pillRect(QSizeF widget) {
    return QRectF((widget.width() - pillSize.width()) / 2, (widget.height() - pillSize.height()) / 2,
                  pillSize.width(), pillSize.height());
}

QRectF UnifiedRecordingIndicatorView::stopButtonRect(QSizeF widget) {
    const QRectF pill = pillRect(widget);
    return QRectF(pill.x() + buttonX, pill.y() + (pill.height() - buttonSize) / 2, buttonSize, buttonSize);
}

// Reads the stored setting on each call; whatever does not convert to the meter style means the
// waveform.
bool UnifiedRecordingIndicatorView::showsMeter() const {
    return fromRawValue<RecordingIndicatorStyle>(defaults_.stringValue(indicatorStyleKey)) ==
           RecordingIndicatorStyle::meter;
}

bool UnifiedRecordingIndicatorView::isPulsing() const {
    return timer_ && timer_->isActive();
}

// Exactly one of the two visuals is left unhidden.
void UnifiedRecordingIndicatorView::applyStyle() {
    const bool meter = showsMeter();
    meter_->setVisible(meter);
    waveform_->setVisible(!meter);
    layoutVisuals();
}

void UnifiedRecordingIndicatorView::layoutVisuals() {
    const QRectF pill = pillRect(size());
    // The hidden visual is placed as well. Each is centred by its own height, so the two need not
    // be equally tall.
    for (QWidget* visual : {static_cast<QWidget*>(waveform_), static_cast<QWidget*>(meter_)})
        visual->move(int(pill.x() + levelX), int(pill.y() + (pill.height() - visual->height()) / 2));
    stopButton_->move(stopButtonRect(size()).topLeft().toPoint());
}

// Both visuals get the state, even the hidden one, so a change of style finds it up to date. The
// time passed along is what makes the meter breathe while processing.
void UnifiedRecordingIndicatorView::refreshVisuals() {
    stopButton_->setEnabled(!state_.isProcessing());
    waveform_->setState(state_.isRecording(), state_.isProcessing());
    meter_->setState(state_.isRecording(), state_.isProcessing(), monitor_.currentLevel(),
                     secondsSinceEpoch(clock_));
}

// Monitoring follows the recording even while the view is hidden. When recording ends, the pulse
// goes on if processing has already begun; if processing begins only later, processingChanged()
// starts the pulse again.
void UnifiedRecordingIndicatorView::recordingChanged(bool recording) {
    if (recording) {
        if (!monitor_.isMonitoring())
            monitor_.startMonitoring();
        startPulseAnimation();
    } else {
        if (monitor_.isMonitoring())
            monitor_.stopMonitoring();
        if (!state_.isProcessing())
            stopPulseAnimation();
    }
    refreshVisuals();
    update();
}

// The end of processing stops the pulse only if no recording is running.
void UnifiedRecordingIndicatorView::processingChanged(bool processing) {
    if (processing)
        startPulseAnimation();
    else if (!state_.isRecording())
        stopPulseAnimation();
    refreshVisuals();
    update();
}

void UnifiedRecordingIndicatorView::startPulseAnimation() {
    // Dropping the old timer first means there is at most one, however often this is called.
    stopPulseAnimation();
    if (!isVisible())
        return; // started again when the view is shown
    timer_ = clock_.makeTimer([this] { pulseTick(); }, true);
    timer_->start(pulseTickMs);
}

void UnifiedRecordingIndicatorView::stopPulseAnimation() {
    timer_.reset();
}

// Besides the dot, each tick gives the meter a new time, which moves its target while processing.
void UnifiedRecordingIndicatorView::pulseTick() {
    pulseIntensity_ = pulseIntensityAt(secondsSinceEpoch(clock_));
    refreshVisuals();
    update();
}

void UnifiedRecordingIndicatorView::stopTapped() {
    // While processing the request is not posted, whatever the state of the button.
    if (state_.isProcessing())
        return;
    notifications_.post(Notifications::toggleRecordingRequest, nullptr,
                        {{NotificationKeys::userCancelled, true}});
}

void UnifiedRecordingIndicatorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt marks the widget visible before it sends this event, so startPulseAnimation() gets past
    // its visibility check.
    if (state_.isRecording() || state_.isProcessing())
        startPulseAnimation();
    // Covers a recording that was already running when the view was built; one begun later has
    // started the monitor through recordingChanged().
    if (state_.isRecording() && !monitor_.isMonitoring())
        monitor_.startMonitoring();
}

void UnifiedRecordingIndicatorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopPulseAnimation();
    // A running recording keeps its monitor while hidden; recordingChanged() stops it when the
    // recording ends.
    if (!state_.isRecording())
        monitor_.stopMonitoring();
}

void UnifiedRecordingIndicatorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutVisuals();
}

// The order counts: black pill, border, then the gloss over both, and the dot last so that the
// gloss does not lighten it. The level visual and the button are child widgets and appear on top.
void UnifiedRecordingIndicatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool processing = state_.isProcessing();
    const QColor color = stateColor(processing);
    const QRectF pill = pillRect(size());

    QColor fill(Qt::black);
    fill.setAlphaF(0.8f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, cornerRadius, cornerRadius);
    QColor border = color;
    border.setAlphaF(0.6f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards keeps the 1 wide line inside the pill.
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    QLinearGradient gloss(pill.topLeft(), pill.bottomLeft());
    gloss.setColorAt(0, QColor(255, 255, 255, 38));
    gloss.setColorAt(1, QColor(255, 255, 255, 13));
    // Without this the gloss would stroke the border a second time, on the pill's outer edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gloss);
    painter.drawRoundedRect(pill, cornerRadius, cornerRadius);

    painter.setBrush(dotColor(processing, pulseIntensity_));
    painter.drawEllipse(QRectF(pill.x() + dotX, pill.center().y() - dotSize / 2, dotSize, dotSize));
}
