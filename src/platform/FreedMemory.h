#pragma once

// Hands the heap's free pages back to the system. The allocator keeps what a finished piece of work freed
// (a page's building and its pictures, some megabytes) as resident memory for the program's whole
// life unless asked.
void returnFreedMemory();
