#pragma once

// Hands the heap's free pages back to the system. The allocator keeps what a finished piece of work freed
// (a download's network stack and its buffers, some megabytes) as resident memory for the program's whole
// life unless asked.
void returnFreedMemory();
