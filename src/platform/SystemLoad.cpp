#include "platform/SystemLoad.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace SystemLoad {

int processorCount() {
    return QThread::idealThreadCount();
}

std::optional<double> oneMinuteAverage() {
    double averages[1] = {};
    if (::getloadavg(averages, 1) != 1)
        return std::nullopt;
    return averages[0];
}

namespace {

std::optional<int> runningNow() {
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    static const QByteArray key = "procs_running ";
    while (!stat.atEnd()) {
        const QByteArray line = stat.readLine();
        if (!line.startsWith(key))
            continue;
        bool ok = false;
        const int count = line.mid(key.size()).trimmed().toInt(&ok);
        return ok ? std::optional<int>(count) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> othersRunnable() {
    std::array<int, 3> reads{};
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (i > 0)
            QThread::msleep(1);
        const std::optional<int> count = runningNow();
        if (!count)
            return std::nullopt;
        // The kernel counts the reading thread itself as running.
        reads[i] = std::max(0, *count - 1);
    }
    std::ranges::sort(reads);
    return reads[1];
}

} // namespace SystemLoad
