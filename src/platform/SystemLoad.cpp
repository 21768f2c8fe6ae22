#include "platform/SystemLoad.h"

#include <QThread>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace SystemLoad {

int processorCount() {
    return QThread::idealThreadCount();
}

int onlineProcessorCount() {
    return int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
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

namespace {

// The kernel's scheduling attributes (sched_setattr(2)); the C library offers no declaration.
struct SchedulingAttributes {
    std::uint32_t size = sizeof(SchedulingAttributes);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0; // for the normal policies: the slice asked for, in nanoseconds
    std::uint64_t deadline = 0;
    std::uint64_t period = 0;
};

// Short enough to follow the steps of a recognition, long enough that a thread still does real work in it.
constexpr std::uint64_t shortSliceNs = 300'000;

bool readAttributes(SchedulingAttributes& attributes) {
    return ::syscall(SYS_sched_getattr, 0, &attributes, unsigned(sizeof attributes), 0U) == 0;
}

bool writeAttributes(SchedulingAttributes attributes) {
    attributes.size = sizeof attributes;
    attributes.flags = 0;
    return ::syscall(SYS_sched_setattr, 0, &attributes, 0U) == 0;
}

} // namespace

std::optional<unsigned long long> timeSliceNs() {
    SchedulingAttributes attributes;
    if (!readAttributes(attributes) || attributes.runtime == 0)
        return std::nullopt;
    return attributes.runtime;
}

ShortTimeSlices::ShortTimeSlices() {
    SchedulingAttributes attributes;
    if (!readAttributes(attributes) || (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH))
        return;
    attributes.runtime = shortSliceNs;
    changed_ = writeAttributes(attributes);
}

ShortTimeSlices::~ShortTimeSlices() {
    SchedulingAttributes attributes;
    if (!changed_ || !readAttributes(attributes))
        return;
    attributes.runtime = 0; // the kernel's own again
    writeAttributes(attributes);
}

} // namespace SystemLoad
