#pragma once

#include <optional>

// How busy the machine is, as the kernel counts it.
namespace SystemLoad {

// The processors this process may run on.
int processorCount();

// The one-minute load average: processes running or waiting to run, averaged. None where it cannot be read.
std::optional<double> oneMinuteAverage();

// Threads other than the caller that are running or ready to run now: the median of three reads of the
// kernel's count a millisecond apart, so one short burst does not decide. Unlike the load average it
// follows a change at once. None where it cannot be read.
std::optional<int> othersRunnable();

} // namespace SystemLoad
