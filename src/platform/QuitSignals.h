#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a logout or a shutdown), SIGINT and SIGHUP end the program as its Quit does. The handler only
// writes a byte into a pipe; quitRequested is emitted from the event loop that reads it. A second signal
// while the quit runs ends the process at once, by that signal.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from now on, until destroyed. One at a time.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether one of the signals came, even before an event loop ran to read it.
    static bool received();

Q_SIGNALS:
    void quitRequested();

private:
    QSocketNotifier* notifier_;
};
