#pragma once

#include <QByteArray>

// Level metering of 16-bit PCM between two reads, in decibels relative to full scale (0 is full scale,
// -160 stands for no signal at all): the average power and the peak of the samples since the last read.
class PowerMeter {
public:
    static constexpr double silenceDb = -160.0;

    void add(const QByteArray& pcm16);
    // The levels of everything added since the previous read; -160 for both when nothing was added.
    struct Reading {
        double averagePowerDb = silenceDb;
        double peakPowerDb = silenceDb;
    };
    Reading read();
    void reset();

private:
    double sumOfSquares_ = 0;
    qint64 count_ = 0;
    int peak_ = 0;
};
