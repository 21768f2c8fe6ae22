#pragma once

#include <string>

enum class WhisperSize {
    Tiny, // four layers, so whisper.cpp reports "tiny"; narrow enough for fast tests
    Base, // the real "base" dimensions, for benchmarks
};

// Each writes a complete model file with deterministic random weights and returns false when the file
// cannot be written.
bool writeWhisperModel(const std::string& path, WhisperSize size);
bool writeParakeetModel(const std::string& path);
