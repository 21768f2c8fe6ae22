#pragma once

#include "ui/Spring.h"

#include <QColor>
#include <QWidget>

// A bar that fills with the microphone level and turns from green to yellow to red; while processing it
// breathes in the processing colour.
class UnifiedAudioMeterView : public QWidget {
    Q_OBJECT
public:
    explicit UnifiedAudioMeterView(QWidget* parent = nullptr);

    // timeSeconds is the wall-clock time the processing look breathes with.
    void setState(bool isRecording, bool isProcessing, float audioLevel, double timeSeconds);
    double animatedLevel() const { return level_.value(); }
    bool isAnimating() const { return level_.isRunning(); }

    static double displayLevel(bool isRecording, bool isProcessing, float audioLevel, double timeSeconds);
    static QColor meterColor(bool isRecording, bool isProcessing, float audioLevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The fill follows the level on a spring (response 0.3 s, damping 0.8).
    SpringAnimation level_{0.3, 0.8};
    bool isRecording_ = false;
    bool isProcessing_ = false;
    float audioLevel_ = 0;
    double targetLevel_ = 0;
};
