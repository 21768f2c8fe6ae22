#pragma once

#include <optional>

// How busy the machine is, as the kernel counts it.
namespace SystemLoad {

// The processors this process may run on.
int processorCount();

// The one-minute load average: processes running or waiting to run, averaged. None where it cannot be read.
std::optional<double> oneMinuteAverage();

} // namespace SystemLoad
