#include "platform/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void endProcess(int exitCode) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own check runs at exit, which is skipped here; a leak still fails the process.
    __lsan_do_leak_check();
#endif
    std::_Exit(exitCode);
}
