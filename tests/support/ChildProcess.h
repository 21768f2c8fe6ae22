#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Another program that a test starts and talks to by lines on its stdout. Its stderr goes to the
// test's own, so its complaints show up in the test log. Stopped when the object goes away.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const QString& program, const QStringList& arguments);
    // The next line of output that starts with prefix (earlier lines are dropped); nothing when the time
    // runs out or the program ends first.
    std::optional<QString> waitForLine(const QString& prefix,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void stop();

    QProcess& process() { return process_; }

private:
    std::optional<QString> takeLine(const QString& prefix);

    QProcess process_;
    QByteArray pending_; // output not yet consumed as lines
};
