#pragma once

// Ends the process once everything of the program's own has been torn down, skipping the libraries'
// exit-time teardown: the audio library's sound-server shutdown races its own thread and can abort a
// process that has already finished its work. Buffered output is flushed first; a sanitized build still
// checks for leaks.
[[noreturn]] void endProcess(int exitCode);
