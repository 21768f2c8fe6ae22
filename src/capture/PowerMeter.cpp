/*
 * Accumulates a sum of squares, a sample count and the largest magnitude, from which a read
 * computes both levels before clearing them for the next interval.
 */
#include "capture/PowerMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double fullScale = 32768.0;

// Half of full scale gives about -6 dB. Zero is caught first because its logarithm is minus
// infinity.
double toDb(double ratio) {
    return ratio > 0 ? std::max(PowerMeter::silenceDb, 20.0 * std::log10(ratio)) : PowerMeter::silenceDb;
}

} // namespace

void PowerMeter::add(const QByteArray& pcm16) {
    // An odd last byte is ignored.
    const qsizetype samples = pcm16.size() / 2;
    for (qsizetype i = 0; i < samples; ++i) {
        int16_t s = 0;
        std::memcpy(&s, pcm16.constData() + 2 * i, 2);
        sumOfSquares_ += double(s) * double(s);
        // Widening to int first lets -32768 become 32768, exactly full scale.
        peak_ = std::max(peak_, std::abs(int(s)));
    }
    count_ += samples;
}

PowerMeter::Reading PowerMeter::read() {
    Reading reading;
    if (count_ > 0) {
        reading.averagePowerDb = toDb(std::sqrt(sumOfSquares_ / double(count_)) / fullScale);
        reading.peakPowerDb = toDb(peak_ / fullScale);
    }
    reset();
    return reading;
}

void PowerMeter::reset() {
    sumOfSquares_ = 0;
    count_ = 0;
    peak_ = 0;
}
