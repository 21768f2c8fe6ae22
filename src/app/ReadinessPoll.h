#pragma once

#include "platform/Clock.h"

#include <QObject>

#include <functional>
#include <memory>

// Decides when the launch screen may give way to the main content. From start() it checks every 0.1 s:
// nothing happens while the dictation coordinator is absent; once it exists, the poll asks for the main
// content after the minimum display time when the tutorial was seen, and gives up after 10 s when it was
// not (the tutorial's own completion then marks the application ready). Times count from start(). While
// the coordinator is absent the timer rests until coordinatorAppeared(), so an idle program does not tick.
class ReadinessPoll : public QObject {
    Q_OBJECT
public:
    static constexpr int tickMs = 100;
    static constexpr qint64 minimumDisplayMs = 2000;
    static constexpr qint64 giveUpMs = 10000;

    ReadinessPoll(Clock& clock, std::function<bool()> coordinatorExists, QObject* parent = nullptr);
    ~ReadinessPoll() override;

    // Starts (or restarts) the poll from now. tutorialSeen is read once by the caller, at the start.
    void start(bool tutorialSeen, qint64 minimumMs = minimumDisplayMs);
    bool isRunning() const;     // started and neither ready nor given up
    bool isTicking() const;     // the 0.1 s timer runs
    void coordinatorAppeared(); // the coordinator now exists: check at once and go on ticking

Q_SIGNALS:
    void ready();  // the poll marked the application ready and stopped
    void gaveUp(); // the poll stopped without marking ready

private:
    void tick();

    Clock& clock_;
    std::function<bool()> coordinatorExists_;
    std::unique_ptr<ClockTimer> timer_;
    qint64 startedAtMs_ = 0;
    qint64 minimumMs_ = minimumDisplayMs;
    bool tutorialSeen_ = false;
    bool running_ = false;
};
