#pragma once

#include <optional>

// How busy the machine is, as the kernel counts it.
namespace SystemLoad {

// The processors this process may run on.
int processorCount();

// The processors online on the whole machine, at least one; the kernel's runnable count covers all of them.
int onlineProcessorCount();

// The one-minute load average: processes running or waiting to run, averaged. None where it cannot be read.
std::optional<double> oneMinuteAverage();

// Threads other than the caller that are running or ready to run now: the median of three reads of the
// kernel's count a millisecond apart, so one short burst does not decide. Unlike the load average it
// follows a change at once. None where it cannot be read.
std::optional<int> othersRunnable();

// The time slice the calling thread runs with, in nanoseconds; none where the kernel gives threads no slices
// of their own (before Linux 6.12).
std::optional<unsigned long long> timeSliceNs();

// While it lives, the calling thread, and the threads it starts meanwhile, ask the kernel for short time
// slices: threads that wait for each other at every step then get a processor back soon after they wake,
// even when other programs keep every core busy, while their share of processor time stays the same. Kernels
// without per-thread slices keep their own.
class ShortTimeSlices {
public:
    ShortTimeSlices();
    ~ShortTimeSlices();
    ShortTimeSlices(const ShortTimeSlices&) = delete;
    ShortTimeSlices& operator=(const ShortTimeSlices&) = delete;

private:
    bool changed_ = false;
};

} // namespace SystemLoad
