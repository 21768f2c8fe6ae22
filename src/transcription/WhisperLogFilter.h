#pragma once

#include <ggml.h>

// What becomes of one line that whisper.cpp, the transducer library or ggml logs.
enum class WhisperLogDisposition { drop, debug, warning, error };

// The filter: errors and warnings go to the debug log (except the optional Core ML encoder probe), debug and
// info lines only when verbose logging is on, and never the GPU kernel-loading and memory-pool chatter.
WhisperLogDisposition classifyWhisperLogLine(int level, const char* text, bool verbose);

// True when CORVELLAN_WHISPER_VERBOSE_LOGS is exactly "1"; read afresh on each call.
bool whisperVerboseLogsEnabled();

// The log callback installed into the libraries; keeps their output off the console.
void whisperLogCallback(ggml_log_level level, const char* text, void* userData);

// Installs whisperLogCallback into whisper.cpp, the transducer library and ggml.
void installWhisperLogCallback();
