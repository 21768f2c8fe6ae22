#pragma once

#include "modes/Mode.h"

#include <QAbstractButton>

// One row of the Styles screen's list: the mode's symbol and name, the accent when it is the mode being
// edited and a green check when it is the mode matched to the front application or website. The whole
// row takes clicks.
class ModeNavigationButton : public QAbstractButton {
    Q_OBJECT
public:
    ModeNavigationButton(const Mode& mode, bool isSelected, bool isMatched, QWidget* parent = nullptr);

    static QString iconName(const QString& modeName);

    const Mode& mode() const { return mode_; }
    bool isSelected() const { return isSelected_; }
    bool isMatched() const { return isMatched_; }
    void setState(const Mode& mode, bool isSelected, bool isMatched);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Mode mode_;
    bool isSelected_;
    bool isMatched_;
};
