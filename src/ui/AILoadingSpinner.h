#pragma once

#include <QWidget>

class QVariantAnimation;

// A still track ring with an accent arc over it that turns once every 1.2 s and breathes between full and
// 90 % size every 3 s while on screen. Shown again, it starts over from 0 degrees and full size.
class AILoadingSpinner : public QWidget {
    Q_OBJECT
public:
    AILoadingSpinner(qreal size, qreal lineWidth, QWidget* parent = nullptr);

    qreal rotationAngle() const { return rotationAngle_; }
    qreal pulseScale() const { return pulseScale_; }
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
    qreal lineWidth_;
    qreal rotationAngle_ = 0;
    qreal pulseScale_ = 1.0;
    QVariantAnimation* rotation_;
    QVariantAnimation* pulse_;
};
