// The cost of the audio settings on a recording and of reading a file at another rate:
//   ProcessOneSecond: gain, noise suppression ("medium") and voice detection over one second of 16 kHz
//   audio; ms_per_audio_second is the processor time it takes (the recorder runs it as the audio arrives).
//   ResampleSixtySecondsFrom44k: 60 s of 44.1 kHz audio read into 16 kHz samples.
#include "BenchMain.h"

#include "capture/RecordingProcessor.h"
#include "core/AudioResampler.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

// A voice-like tone under noise, so that every stage has work to do.
QByteArray testSignal(int seconds) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 800.0f);
    QByteArray pcm(qsizetype(seconds) * 16000 * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
        const double t = double(i) / 16000.0;
        const double voice = (std::fmod(t, 1.0) < 0.6 ? 6000.0 : 0.0) * std::sin(2 * M_PI * 180.0 * t);
        samples[i] = qint16(std::clamp(voice + noise(random), -32768.0, 32767.0));
    }
    return pcm;
}

void ProcessOneSecond(benchmark::State& state) {
    const QByteArray second = testSignal(1);
    AudioProcessing settings;
    settings.vadEnabled = true;
    settings.noiseSuppressionEnabled = true;
    settings.inputGain = 6.0f;
    RecordingProcessor processor(settings);
    double cpuMs = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        // Blocks of 100 ms, as the sound server delivers them.
        for (qsizetype at = 0; at < second.size(); at += 3200)
            benchmark::DoNotOptimize(processor.process(second.mid(at, 3200)));
        cpuMs += threadCpuMs() - before;
    }
    state.counters["ms_per_audio_second"] = cpuMs / double(state.iterations());
}
BENCHMARK(ProcessOneSecond)->Unit(benchmark::kMillisecond);

void ResampleSixtySecondsFrom44k(benchmark::State& state) {
    std::vector<float> input(std::size_t(60 * 44100));
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
    for (auto _ : state)
        benchmark::DoNotOptimize(resampleAudio(input, 44100, 16000));
}
BENCHMARK(ResampleSixtySecondsFrom44k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksInTemporaryHome(argc, argv);
}
