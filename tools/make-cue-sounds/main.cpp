// Writes the start and stop cue sounds (resources/sounds/start.wav and stop.wav): two short, soft
// two-note chimes, rising for the start and falling for the stop.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;

void appendNote(std::vector<int16_t>& pcm, double frequency, double seconds, double amplitude) {
    const int count = static_cast<int>(seconds * sampleRate);
    const int attack = sampleRate / 200; // 5 ms, so the note starts without a click
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double envelope = (i < attack ? static_cast<double>(i) / attack : 1.0) * std::exp(-t * 18.0);
        // A little of the octave makes it a chime rather than a plain beep.
        const double wave = std::sin(2 * pi * frequency * t) + 0.25 * std::sin(4 * pi * frequency * t);
        pcm.push_back(static_cast<int16_t>(std::lround(32767.0 * amplitude * envelope * wave / 1.25)));
    }
}

void put32(std::ofstream& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put16(std::ofstream& out, uint16_t v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
}

bool writeWav(const std::string& path, const std::vector<int16_t>& pcm) {
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, sampleRate);
    put32(out, sampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (int16_t s : pcm)
        put16(out, static_cast<uint16_t>(s));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<int16_t> start;
    appendNote(start, 880.0, 0.07, 0.6);
    appendNote(start, 1318.5, 0.16, 0.6);
    std::vector<int16_t> stop;
    appendNote(stop, 1318.5, 0.07, 0.6);
    appendNote(stop, 880.0, 0.16, 0.6);
    if (!writeWav(folder + "/start.wav", start) || !writeWav(folder + "/stop.wav", stop)) {
        std::fprintf(stderr, "could not write the cue sounds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
