#pragma once

// Hands the heap's free pages back to the system. The allocator keeps what a finished piece of work freed
// (a download's network stack and its buffers, some megabytes) as resident memory for the program's whole
// life unless asked.
void returnFreedMemory();

// Fixes the allocator's limits for giving memory back at their defaults, once, before anything allocates
// much. Left to itself the allocator raises them after the first large block is freed (a fading page's
// picture, a few megabytes, early in the start), and from then on such blocks come from the heap, whose
// free top then stays resident for the program's life: about 5 MB in one start of two.
void keepReturningFreedMemory();
