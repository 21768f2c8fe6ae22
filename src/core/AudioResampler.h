#pragma once

#include <span>
#include <vector>

// Band-limited sample-rate conversion of mono float audio (an anti-aliasing filter, not interpolation
// between neighbours). The output has input.size() * toRate / fromRate samples, aligned with the input.
std::vector<float> resampleAudio(std::span<const float> input, int fromRate, int toRate);
