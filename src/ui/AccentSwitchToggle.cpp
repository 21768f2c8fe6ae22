/*
 * Paints a switch whose track follows the checked state and whose knob follows a spring. A click
 * reaches the spring through toggled, which sets a new target and lets the knob travel; a state
 * set in code goes through checkStateSet(), which jumps. The labelled row holds no state of its
 * own: it reads and writes the switch and passes its signal on.
 */
#include "ui/AccentSwitchToggle.h"

#include "ui/Spring.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

AccentSwitch::AccentSwitch(QWidget* parent)
    : QAbstractButton(parent), knob_(new SpringAnimation(0.2, 0.8, this)) {
    setCheckable(true);
    setFixedSize(54, 24);
    // The program's one spring: a quick move with the slightest overshoot.
    knob_->jumpTo(restingOffset(false));
    connect(knob_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // This also runs after a state set in code, but by then the knob has jumped to the same offset
    // and has no way left to go.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { knob_->setTarget(restingOffset(on)); });
}

qreal AccentSwitch::knobOffset() const {
    return knob_->value();
}

void AccentSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    knob_->jumpTo(restingOffset(isChecked()));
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
    // The track's centre is at x 27. On, the knob's centre rests at 35 and it spans 20 to 50; off,
    // it spans 4 to 34, so the gap at the end is 4 both ways.
    knob.moveCenter(track.center() + QPointF(knobOffset(), 0));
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
    // A real change emits toggled here too, so listeners hear of changes made in code as well as
    // of clicks.
    switch_->setChecked(on);
}
