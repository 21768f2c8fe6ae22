#include "core/AudioResampler.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <memory>

namespace {

// Quality 5 of 10: the filter's stop band lies under the 16-bit noise floor at a cost the dictation never
// notices.
constexpr int quality = 5;
constexpr spx_uint32_t chunkFrames = 16384;

struct ResamplerFree {
    void operator()(SpeexResamplerState* state) const { speex_resampler_destroy(state); }
};

} // namespace

std::vector<float> resampleAudio(std::span<const float> input, int fromRate, int toRate) {
    if (fromRate == toRate || input.empty() || fromRate <= 0 || toRate <= 0)
        return {input.begin(), input.end()};
    int error = 0;
    const std::unique_ptr<SpeexResamplerState, ResamplerFree> state(
        speex_resampler_init(1, spx_uint32_t(fromRate), spx_uint32_t(toRate), quality, &error));
    if (!state || error != RESAMPLER_ERR_SUCCESS)
        return {};
    // Without the filter's leading delay the output lines up with the input; zeros after the end push the
    // filter's last samples out.
    speex_resampler_skip_zeros(state.get());
    const auto expected = std::size_t(double(input.size()) * toRate / fromRate);
    std::vector<float> output(expected);
    std::size_t written = 0;
    const std::vector<float> zeros(std::size_t(speex_resampler_get_input_latency(state.get())) + 1, 0.0f);
    const auto feed = [&](std::span<const float> block) {
        while (!block.empty() && written < expected) {
            auto inLength = spx_uint32_t(std::min<std::size_t>(block.size(), chunkFrames));
            auto outLength = spx_uint32_t(std::min<std::size_t>(expected - written, chunkFrames * 16));
            speex_resampler_process_float(state.get(), 0, block.data(), &inLength, output.data() + written,
                                          &outLength);
            written += outLength;
            block = block.subspan(inLength);
            if (inLength == 0 && outLength == 0)
                break;
        }
    };
    feed(input);
    feed(zeros);
    output.resize(written);
    output.resize(expected, 0.0f);
    return output;
}
