#pragma once

#include <numbers>

// The three layered waves both waveform looks draw: phase offset, share of the amplitude, line and glow
// widths.
struct WaveLayer {
    double offset;
    double share;
    double lineWidth;
    double glowWidth;
};

inline constexpr WaveLayer waveLayers[] = {
    {0, 0.75, 2, 5},
    {std::numbers::pi / 2, 0.45, 1.5, 3.75},
    {std::numbers::pi / 4, 0.30, 1, 2.5},
};
