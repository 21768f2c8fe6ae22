#pragma once

#include <QString>

#include <vector>

// Spoken test audio made at test time with espeak-ng and sox.
class TestSpeech {
public:
    // Speaks text into a 16 kHz mono 16-bit WAV at outPath and returns that path; empty (with a recorded test
    // failure) when either program is missing or fails. voice is an espeak-ng voice name ("en-us+f2"); empty
    // means espeak-ng's default.
    static QString makeSpeechWav(const QString& text, const QString& outPath, const QString& voice = {});

    // Pink noise of the given length and peak-free level (RMS relative to full scale) as 16 kHz mono 16-bit
    // PCM without a header; the same arguments give the same samples. Empty (with a failure) when sox fails.
    static QByteArray makePinkNoise(double seconds, double rmsDbfs, const QString& scratchPath);

    // The samples of a 16-bit PCM mono WAV scaled to [-1, 1], as the recognisers take them; empty (with a
    // recorded test failure) for anything else.
    static std::vector<float> readSamples(const QString& wavPath);
};
