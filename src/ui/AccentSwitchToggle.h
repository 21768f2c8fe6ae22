#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class SpringAnimation;

// The switch drawn on its own: a 54 by 24 track, accent when on and grey when off, with a white knob that
// springs 8 points right of centre when on and 8 left when off. Only the switch takes clicks.
class AccentSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccentSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {54, 24}; }
    qreal knobOffset() const; // where the knob is drawn now, from the centre
    static qreal restingOffset(bool on) { return on ? 8 : -8; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A state set by the program, not by a click, is drawn at once: even with signals blocked.
    void checkStateSet() override;

private:
    SpringAnimation* knob_;
};

// A row of a label, a flexible space and the switch. The row's on state lives with the screen that owns it.
class AccentSwitchToggle : public QWidget {
    Q_OBJECT
public:
    explicit AccentSwitchToggle(const QString& label, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    AccentSwitch* switchButton() const { return switch_; }
    QLabel* label() const { return label_; }

Q_SIGNALS:
    void toggled(bool on);

private:
    QLabel* label_;
    AccentSwitch* switch_;
};
