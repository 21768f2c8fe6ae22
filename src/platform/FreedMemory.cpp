#include "platform/FreedMemory.h"

#include <malloc.h>

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void keepReturningFreedMemory() {
#if defined(__GLIBC__)
    // Setting either limit turns off the raising of both.
    constexpr int defaultLimit = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, defaultLimit);
    mallopt(M_TRIM_THRESHOLD, defaultLimit);
#endif
}
