#pragma once
// Helpers for end-to-end tests that drive other programs of the desktop session. Waiting keeps the event
// loop running, so objects of the test process (audio sources, windows) go on working meanwhile.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <span>

struct ProgramResult {
    bool finished = false; // false when it did not start or ran out of time (it is killed then)
    int exitCode = -1;
    QByteArray output;
    QByteArray errorOutput;

    bool succeeded() const { return finished && exitCode == 0; }
};

// Runs a program with an argument list to its end, writing input to its stdin.
ProgramResult runProgram(const QString& program, const QStringList& arguments,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10),
                         const QByteArray& input = {});

// Root mean square of 16-bit samples, on the sample scale (a full-scale sine gives about 23170).
// What wl-paste reads with these arguments, run while the event loop serves the test's own clipboard;
// "(no answer)" or "(wl-paste failed)" otherwise.
QByteArray wlPaste(const QStringList& arguments);

double rms(std::span<const int16_t> samples);
// The same for raw native-endian 16-bit PCM as an audio source delivers it.
double rms(const QByteArray& pcm16);
