#include "platform/SystemLoad.h"

#include <QThread>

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

} // namespace SystemLoad
