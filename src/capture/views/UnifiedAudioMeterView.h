#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// A bar that fills with the microphone level and turns from green to yellow to red; while processing it
// breathes in the processing colour.
class UnifiedAudioMeterView : public QWidget {
    Q_OBJECT
public:
    explicit UnifiedAudioMeterView(QWidget* parent = nullptr);

    // timeSeconds is the wall-clock time the processing look breathes with.
    void setState(bool isRecording, bool isProcessing, float audioLevel, double timeSeconds);
    double animatedLevel() const { return animatedLevel_; }

    static double displayLevel(bool isRecording, bool isProcessing, float audioLevel, double timeSeconds);
    static QColor meterColor(bool isRecording, bool isProcessing, float audioLevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation animation_;
    bool isRecording_ = false;
    bool isProcessing_ = false;
    float audioLevel_ = 0;
    double targetLevel_ = 0;
    double animatedLevel_ = 0;
};
