/*
 * Trims the heap under glibc; with another C library, does nothing.
 */
#include "platform/FreedMemory.h"

#include <malloc.h>

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
