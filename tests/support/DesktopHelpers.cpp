/*
 * Runs other programs to their end and gathers what they print, and measures the loudness of
 * 16-bit samples. Both program runners wait through QTest::qWaitFor, which processes events, so
 * timers, sockets and clipboard requests of this process are still served meanwhile.
 */
#include "support/DesktopHelpers.h"

#include <QProcess>
#include <QTest>

#include <cmath>
#include <cstring>
#include <vector>

ProgramResult runProgram(const QString& program, const QStringList& arguments,
                         std::chrono::milliseconds timeout, const QByteArray& input) {
    ProgramResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return result;
    process.write(input);
    // Closing stdin signals end of file; a program that reads all its input first would otherwise
    // wait until the timeout.
    process.closeWriteChannel();
    result.finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; },
                                      static_cast<int>(timeout.count()));
    if (!result.finished) {
        process.kill();
        process.waitForFinished(3000);
    } else {
        // A crash also leaves the process not running, so only a normal exit counts as finished.
        result.finished = process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
    }
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    return result;
}

double rms(std::span<const int16_t> samples) {
    if (samples.empty())
        return 0.0;
    // Summed as double because two squares of -32768 already overflow a 32-bit int. The samples 3
    // and -4 give 25 / 2 = 12.5, whose root is about 3.54.
    double sum = 0.0;
    for (const int16_t s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double rms(const QByteArray& pcm16) {
    // Copied out because the bytes of a QByteArray need not be aligned for int16_t.
    std::vector<int16_t> samples(static_cast<size_t>(pcm16.size()) / sizeof(int16_t));
    // The size is rounded down to whole samples: 5 bytes give 2 samples, and the odd last byte is
    // left out.
    std::memcpy(samples.data(), pcm16.constData(), samples.size() * sizeof(int16_t));
    return rms(samples);
}

QByteArray wlPaste(const QStringList& arguments) {
    QProcess reader;
    reader.start("wl-paste", arguments);
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000))
        return "(no answer)";
    return reader.exitCode() == 0 ? reader.readAllStandardOutput() : QByteArray("(wl-paste failed)");
}
