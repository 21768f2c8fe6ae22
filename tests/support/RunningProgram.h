#pragma once
// The program itself in the desktop session, started as a user starts it but with assistive technologies
// on, so a test finds, reads and presses its controls over the accessibility bus. Waiting keeps the test's
// event loop running, so servers of the test process answer meanwhile. Stopped when the object goes away.

#include <QProcess>
#include <QString>

#include <functional>

class RunningProgram {
public:
    static constexpr int defaultWaitMs = 30000;
    static constexpr int pollMs = 100;

    RunningProgram() = default;
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool start();
    qint64 pid() const { return process_.processId(); }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // Once it has ended: whether it left by itself with status 0.
    bool exitedCleanly() const {
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

    // Each waits until it could be done or the time is up.
    bool press(const QString& button, int timeoutMs = defaultWaitMs);
    bool setText(const QString& field, const QString& text, int timeoutMs = defaultWaitMs);
    bool showsLabel(const QString& label, int timeoutMs = defaultWaitMs);
    bool showsButton(const QString& button, int timeoutMs = defaultWaitMs);
    // Clicks into the field in the program's main window and types the text on the keyboard, key by key.
    bool type(const QString& field, const QString& text, int timeoutMs = defaultWaitMs);
    // Keys to the program's dialog when one is open, else to its main window.
    bool key(const QString& keys);

    // Asks the program to quit and waits for its end.
    bool stop();
    // Ends it at once, as a crash would.
    void kill();

    static bool until(const std::function<bool()>& done, int timeoutMs = defaultWaitMs);

private:
    enum class Window { largest, smallest };
    bool focusWindow(Window which);

    QProcess process_;
};
