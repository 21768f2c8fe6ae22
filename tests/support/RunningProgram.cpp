#include "support/RunningProgram.h"

#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

RunningProgram::~RunningProgram() {
    if (isRunning() && !stop())
        kill();
}

bool RunningProgram::start() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // The program finds its download helper beside itself, as an installed one does.
    environment.remove("CORVELLAN_FETCH_PROGRAM");
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(CORVELLAN_PROGRAM, {});
    return process_.waitForStarted(5000);
}

// Each look walks the program's accessible windows: a few a second, as a screen reader would, rather than
// one every few milliseconds.
bool RunningProgram::until(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() >= timeoutMs)
            return false;
        QTest::qWait(pollMs);
    }
    return true;
}

bool RunningProgram::press(const QString& button, int timeoutMs) {
    return until([&] { return AccessibleWindows::pressButton(pid(), button); }, timeoutMs);
}

bool RunningProgram::setText(const QString& field, const QString& text, int timeoutMs) {
    return until([&] { return AccessibleWindows::setText(pid(), field, text); }, timeoutMs);
}

bool RunningProgram::showsLabel(const QString& label, int timeoutMs) {
    return until([&] { return AccessibleWindows::labels(pid()).contains(label); }, timeoutMs);
}

bool RunningProgram::showsButton(const QString& button, int timeoutMs) {
    return until([&] { return AccessibleWindows::labelsBesideButton(pid(), button).has_value(); }, timeoutMs);
}

bool RunningProgram::type(const QString& field, const QString& text, int timeoutMs) {
    std::optional<QPoint> center;
    if (!until([&] { return (center = AccessibleWindows::textFieldCenter(pid(), field)).has_value(); },
               timeoutMs) ||
        !focusWindow(Window::largest))
        return false;
    // A synchronous move waits for the pointer to move: one already on the spot (a field typed into
    // before) would never report it, so the pointer leaves first.
    const QString x = QString::number(center->x());
    const QString y = QString::number(center->y());
    const QStringList click = {"mousemove", "0", "0", "mousemove", "--sync", x, y, "click", "1"};
    return runProgram("xdotool", click).succeeded() &&
           runProgram("xdotool", {"type", "--delay", "20", text}).succeeded();
}

bool RunningProgram::key(const QString& keys) {
    return focusWindow(Window::smallest) && runProgram("xdotool", {"key", keys}).succeeded();
}

// The desktop has no window manager to give the keyboard to a window: the test gives it to the main window
// (the largest) or a dialog (the smallest shown window that is not a tray icon).
bool RunningProgram::focusWindow(Window which) {
    const ProgramResult found =
        runProgram("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid())});
    QString chosen;
    qint64 chosenArea = 0;
    static const QRegularExpression size(R"(Width:\s+(\d+)[\s\S]*Height:\s+(\d+))");
    for (const QString& id : QString::fromUtf8(found.output).split('\n', Qt::SkipEmptyParts)) {
        const auto match =
            size.match(QString::fromUtf8(runProgram("xwininfo", {"-id", id.trimmed()}).output));
        const qint64 width = match.captured(1).toLongLong();
        const qint64 height = match.captured(2).toLongLong();
        if (width < 100 || height < 100)
            continue;
        const qint64 area = width * height;
        if (chosen.isEmpty() || (which == Window::largest ? area > chosenArea : area < chosenArea)) {
            chosenArea = area;
            chosen = id.trimmed();
        }
    }
    return !chosen.isEmpty() && runProgram("xdotool", {"windowfocus", "--sync", chosen}).succeeded();
}

bool RunningProgram::stop() {
    if (!isRunning())
        return true;
    process_.terminate();
    return process_.waitForFinished(10000);
}

void RunningProgram::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}
