#pragma once

#include "ggml.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// How a generated tensor is filled: offset + uniform noise in [-spread, spread].
struct Fill {
    float offset = 0.0f;
    float spread = 0.0f;

    static Fill constant(float value) { return {value, 0.0f}; }
    static Fill uniform(float spread) { return {0.0f, spread}; }
    // Keeps activations near unit scale through a matrix with fanIn inputs.
    static Fill forFanIn(int64_t fanIn);
};

// Writes the ggml container that whisper.cpp's loaders read: little-endian scalars, length-prefixed strings
// and named tensors, filled from a fixed seed so every run writes the same bytes.
class ModelFile {
public:
    explicit ModelFile(const std::string& path);

    void int32(int32_t value);
    void uint32(uint32_t value);
    void floats(const std::vector<float>& values);
    void string(const std::string& text);

    // Lets a writer place chosen values into an otherwise random tensor: gets the element index (ne0 moving
    // fastest) and the filled value, returns the value to store.
    using Adjust = std::function<float(int64_t index, float filled)>;

    // shape lists ne0 (the fastest-moving dimension) first, as ggml does.
    void tensor(const std::string& name, ggml_type type, std::initializer_list<int64_t> shape, Fill fill,
                const Adjust& adjust = {});

    // False when anything failed to open or write.
    bool finish();

private:
    float nextNoise(); // uniform in [-1, 1)

    std::ofstream out_;
    uint64_t state_ = 0x243F6A8885A308D3ull;
};

// Triangular mel filters with Slaney scale and area normalisation, one row of nFft / 2 + 1 bins per band.
std::vector<float> melFilterBank(int nMels, int nFft, int sampleRate);
