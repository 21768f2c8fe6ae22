#pragma once

#include <QString>

// Tiny random-weight models written by the make-test-models tool, so tests run the real whisper.cpp
// loading and inference code. Their transcripts are meaningless: assert on the pipeline, not the words.
// Each path is made once per build of the tool and shared by all test processes; empty (with a recorded
// test failure) when the tool fails.
class TestModels {
public:
    static QString whisperModelPath();  // reads as a multilingual "tiny" model
    static QString parakeetModelPath(); // a Parakeet TDT transducer
};
