/*
 * Writes a ggml model file front to back, as raw scalars, strings and tensors, and computes the
 * mel filter matrix such a file carries. The noise for the tensors comes from one running state,
 * so the order and size of the tensor calls decide which values each one gets. Write errors stay
 * in the stream until finish() reports them.
 */
#include "ModelFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

static_assert(std::endian::native == std::endian::little, "the ggml container is little-endian");

// For 32 inputs the spread is about 0.306, which gives a deviation of about 0.177.
Fill Fill::forFanIn(int64_t fanIn) {
    // Uniform noise with this spread has a standard deviation of 1 / sqrt(fanIn).
    return uniform(std::sqrt(3.0f / static_cast<float>(fanIn)));
}

// A path that cannot be opened does not throw: later writes do nothing and finish() returns false.
ModelFile::ModelFile(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}

void ModelFile::int32(int32_t value) {
    out_.write(reinterpret_cast<const char*>(&value), sizeof value);
}

void ModelFile::uint32(uint32_t value) {
    out_.write(reinterpret_cast<const char*>(&value), sizeof value);
}

void ModelFile::floats(const std::vector<float>& values) {
    out_.write(reinterpret_cast<const char*>(values.data()),
               static_cast<std::streamsize>(values.size() * sizeof(float)));
}

// The length counts bytes, not characters, and no terminator follows.
void ModelFile::string(const std::string& text) {
    uint32(static_cast<uint32_t>(text.size()));
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Writes the number of dimensions, the name length, the type, the dimensions and the name, then
// the data directly after it without padding.
void ModelFile::tensor(const std::string& name, ggml_type type, std::initializer_list<int64_t> shape,
                       Fill fill, const Adjust& adjust) {
    int64_t count = 1;
    int32(static_cast<int32_t>(shape.size()));
    int32(static_cast<int32_t>(name.size()));
    int32(static_cast<int32_t>(type));
    for (int64_t ne : shape) {
        int32(static_cast<int32_t>(ne));
        count *= ne;
    }
    out_.write(name.data(), static_cast<std::streamsize>(name.size()));

    size_t width = 0;
    switch (type) {
    case GGML_TYPE_F32:
    case GGML_TYPE_I32:
        width = 4;
        break;
    case GGML_TYPE_F16:
        width = 2;
        break;
    default:
        throw std::invalid_argument("unsupported tensor type for " + name);
    }

    // Converted in slices so the large embeddings of the bigger sizes never sit in memory twice.
    constexpr int64_t slice = 1 << 16;
    std::vector<char> bytes(slice * width);
    for (int64_t done = 0; done < count; done += slice) {
        // The last slice may be shorter: 100000 elements go out as 65536 and 34464.
        const int64_t n = std::min(slice, count - done);
        char* at = bytes.data();
        for (int64_t i = 0; i < n; ++i, at += width) {
            // A constant fill draws no noise, so it leaves the values of later tensors unchanged.
            float value = fill.offset + (fill.spread != 0.0f ? fill.spread * nextNoise() : 0.0f);
            // The index counts through the whole tensor, not the slice.
            if (adjust)
                value = adjust(done + i, value);
            if (type == GGML_TYPE_F32) {
                std::memcpy(at, &value, width);
            } else if (type == GGML_TYPE_F16) {
                const ggml_fp16_t half = ggml_fp32_to_fp16(value);
                std::memcpy(at, &half, width);
            } else {
                // The cast cuts toward zero: 2.9 is stored as 2.
                const auto whole = static_cast<int32_t>(value);
                std::memcpy(at, &whole, width);
            }
        }
        out_.write(bytes.data(), static_cast<std::streamsize>(n * width));
    }
}

bool ModelFile::finish() {
    // Flushing first brings out errors such as a full disk while the state can still be read;
    // closing can fail as well.
    out_.flush();
    const bool ok = out_.good();
    out_.close();
    return ok && !out_.fail();
}

float ModelFile::nextNoise() {
    // splitmix64: tiny, fast and identical on every platform, unlike the standard distributions.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fill a double's precision and scale to 0..1, then to -1..1: a value of 2^52
    // gives 0.5 and so 0.
    return static_cast<float>(static_cast<double>(z >> 11) * 0x1.0p-53 * 2.0 - 1.0);
}

namespace {

// Linear below 1000 Hz and logarithmic above, meeting at mel 15; 6400 Hz gives 42.
double hertzToMel(double hz) {
    constexpr double linearStep = 200.0 / 3.0;
    constexpr double logStartHz = 1000.0;
    const double logStep = std::log(6.4) / 27.0;
    if (hz < logStartHz)
        return hz / linearStep;
    return logStartHz / linearStep + std::log(hz / logStartHz) / logStep;
}

// Inverse of hertzToMel; the constants of both must stay equal.
double melToHertz(double mel) {
    constexpr double linearStep = 200.0 / 3.0;
    constexpr double logStartHz = 1000.0;
    constexpr double logStartMel = logStartHz / linearStep;
    const double logStep = std::log(6.4) / 27.0;
    if (mel < logStartMel)
        return mel * linearStep;
    return logStartHz * std::exp(logStep * (mel - logStartMel));
}

} // namespace

std::vector<float> melFilterBank(int nMels, int nFft, int sampleRate) {
    const int nBins = nFft / 2 + 1;
    const double top = hertzToMel(sampleRate / 2.0);
    // Band m rises from edge m to m + 1 and falls to m + 2, so nMels bands need two extra edges.
    std::vector<double> edges(nMels + 2);
    for (int i = 0; i < nMels + 2; ++i)
        edges[i] = melToHertz(top * i / (nMels + 1));

    std::vector<float> bank(static_cast<size_t>(nMels) * nBins, 0.0f);
    for (int m = 0; m < nMels; ++m) {
        // Gives each triangle an area of 1: a band 200 Hz wide peaks at 0.01.
        const double norm = 2.0 / (edges[m + 2] - edges[m]);
        for (int k = 0; k < nBins; ++k) {
            const double hz = static_cast<double>(k) * sampleRate / nFft;
            const double rising = (hz - edges[m]) / (edges[m + 1] - edges[m]);
            const double falling = (edges[m + 2] - hz) / (edges[m + 2] - edges[m + 1]);
            // The smaller slope forms the triangle, and the clamp zeroes bins outside the band.
            bank[static_cast<size_t>(m) * nBins + k] =
                static_cast<float>(std::max(0.0, std::min(rising, falling)) * norm);
        }
    }
    return bank;
}
