#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class LocalAudioLevelMonitor;

// The classic indicator's waves: they speed up while sound is present, calm down in silence, jump on a
// sudden rise of the level and idle with random flickers while processing. Ticks every 10 ms while shown.
class WaveformView : public QWidget {
    Q_OBJECT
public:
    static constexpr int tickMs = 10;

    struct Options {
        bool isProcessing = false;
        bool isQueued = false;
        double activeWaveSpeed = 25;
        double quietWaveSpeed = 12;
        double waveBgTintOpacity = 0;
        double waveBgBorderOpacity = 0;
        double waveBgCornerRadius = 8;
        double maxAmplitude = 12;
        double minAmplitude = 2;
    };

    // What one tick works on.
    struct State {
        double phase = 0;
        double amplitude = 8;
        double reactiveBoost = 0;
        double smoothedLevel = 0;
        QList<double> recentLevels;
        bool isQuiet = true;
        double quietTimer = 0;
        double lastAvgLevel = 0;
        bool spikeDetected = false;
    };

    // random(0, 100) gives a whole number in that range; randomBoost() a value from 0.2 to 0.6.
    struct Randomness {
        std::function<int()> roll;
        std::function<double()> boost;
    };

    WaveformView(LocalAudioLevelMonitor& monitor, Clock& clock, Options options, QWidget* parent = nullptr);
    ~WaveformView() override;

    static void step(State& state, const Options& options, double dt, double level, bool monitoring,
                     const Randomness& randomness);
    static QColor stateColor(const Options& options);

    const State& state() const { return state_; }
    bool isAnimating() const;
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    LocalAudioLevelMonitor& monitor_;
    Clock& clock_;
    Options options_;
    State state_;
    QColor waveColor_;
    qint64 lastUpdateMs_ = 0;
    std::unique_ptr<ClockTimer> timer_;
};
