#include "platform/SystemLoad.h"

#include <QThread>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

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
    // Read to the end rather than by size: the kernel reports every /proc file as empty.
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (!line.starts_with("procs_running "))
            continue;
        int count = 0;
        const char* first = line.data() + std::string_view("procs_running ").size();
        if (std::from_chars(first, line.data() + line.size(), count).ec != std::errc())
            return std::nullopt;
        return count;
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
