/*
 * Runs one program through a QProcess and hands out its stdout line by line. Output gathers in
 * pending_, and takeLine cuts whole lines off its front, so whatever follows a match stays there
 * for the next waitForLine. The wait ends on a matching line, on the program's end or on the
 * timeout.
 */
#include "support/ChildProcess.h"

#include <QTest>

ChildProcess::ChildProcess() {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const QString& program, const QStringList& arguments) {
    process_.start(program, arguments);
    return process_.waitForStarted(5000);
}

std::optional<QString> ChildProcess::waitForLine(const QString& prefix, std::chrono::milliseconds timeout) {
    std::optional<QString> line;
    const bool settled = QTest::qWaitFor(
        [&] {
            pending_ += process_.readAllStandardOutput();
            line = takeLine(prefix);
            return line.has_value() || process_.state() == QProcess::NotRunning;
        },
        static_cast<int>(timeout.count()));
    if (settled && !line) {
        // Lines the program printed just before it ended still count.
        pending_ += process_.readAllStandardOutput();
        line = takeLine(prefix);
    }
    return line;
}

std::optional<QString> ChildProcess::takeLine(const QString& prefix) {
    // A line counts only once its newline has arrived; a partial one stays in pending_. With
    // prefix "port", the bytes "hi\nport 5\nx" drop "hi", return "port 5" and keep "x".
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        if (line.startsWith(prefix))
            return line;
    }
    return std::nullopt;
}

void ChildProcess::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // A program that ignores the polite request for 3 seconds is killed.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}
