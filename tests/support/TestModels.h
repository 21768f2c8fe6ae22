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

    // Lets this test process run on at most count processors, as on a smaller machine. The engines size
    // their thread pools from the processors they may use; on a busy shared machine a pool sized for all
    // of its cores spends most of its time waiting for the others' turn.
    static void limitProcessors(int count);
};
