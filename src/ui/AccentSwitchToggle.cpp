#include "ui/AccentSwitchToggle.h"

#include "ui/Theme.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

AccentSwitch::AccentSwitch(QWidget* parent) : QAbstractButton(parent), knob_(new QVariantAnimation(this)) {
    setCheckable(true);
    setFixedSize(54, 24);
    // A damped spring of about 0.2 s: a quick ease out with the slightest overshoot.
    knob_->setDuration(250);
    QEasingCurve spring(QEasingCurve::OutBack);
    spring.setOvershoot(0.6);
    knob_->setEasingCurve(spring);
    connect(knob_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knobOffset_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        knob_->stop();
        knob_->setStartValue(knobOffset_);
        knob_->setEndValue(restingOffset(on));
        knob_->start();
    });
}

void AccentSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    knob_->stop();
    knobOffset_ = restingOffset(isChecked());
    update();
}

void AccentSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, 54, 24);
    // The track changes colour at once; only the knob moves.
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::color(NamedColor::AppAccentColor, this) : QColor(0x8E, 0x8E, 0x93));
    painter.drawRoundedRect(track, 12, 12);
    QRectF knob(0, 0, 30, 20);
    knob.moveCenter(track.center() + QPointF(knobOffset_, 0));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(knob, 10, 10);
}

AccentSwitchToggle::AccentSwitchToggle(const QString& label, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), switch_(new AccentSwitch(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    connect(switch_, &QAbstractButton::toggled, this, &AccentSwitchToggle::toggled);
}

bool AccentSwitchToggle::isOn() const {
    return switch_->isChecked();
}

void AccentSwitchToggle::setOn(bool on) {
    switch_->setChecked(on);
}
