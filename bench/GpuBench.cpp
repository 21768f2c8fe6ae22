// Both ggml engines on the device the program finds (GpuBackend) against the CPU: the load and one
// recognition of a short dictation, on the generated models (a whisper model of "tiny" dimensions, the test
// transducer model). Each case's label names the backend and device it ran on.
//
// Measure an optimised build without sanitizers (`make bench`, or):
//   cmake --build build/release -j2 --target GpuBench_bench && build/release/bench/GpuBench_bench
// On a machine without a GPU the device cases run on the CPU too, and say so. Mesa's software device
// (llvmpipe) stands in for a GPU with
//   VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json GGML_VK_VISIBLE_DEVICES=0
// which shows the path works, not how fast a GPU is.
#include "transcription/GpuBackend.h"
#include "transcription/ParakeetRecognizer.h"
#include "transcription/WavReader.h"
#include "transcription/WhisperContext.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int sampleRate = 16000;

struct Fixture {
    QTemporaryDir dir;
    QString whisperModel;
    QString parakeetFolder;
    QString wav;
    std::vector<float> samples;
};

Fixture* fixture = nullptr;

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(300'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// Argument 0: the device the program finds; 1: the CPU.
void BM_WhisperOnDevice(benchmark::State& state) {
    const auto use =
        state.range(0) == 0 ? WhisperContext::GpuUse::whenAvailable : WhisperContext::GpuUse::never;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        WhisperContext context;
        if (!context.loadModel(fixture->whisperModel, use)) {
            state.SkipWithError("the model did not load");
            return;
        }
        const double loadMs = msSince(clock);
        clock.restart();
        const auto segments =
            context.fullTranscribe(fixture->samples, QStringLiteral("en"), std::nullopt, false);
        state.SetIterationTime((loadMs + msSince(clock)) / 1000.0);
        state.counters["load_ms"] = loadMs;
        state.counters["recognition_ms"] = msSince(clock);
        state.counters["segments"] = double(segments.size());
        state.SetLabel(qPrintable(context.processorName()));
    }
}
BENCHMARK(BM_WhisperOnDevice)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TransducerOnDevice(benchmark::State& state) {
    const auto use =
        state.range(0) == 0 ? ParakeetRecognizer::GpuUse::whenAvailable : ParakeetRecognizer::GpuUse::never;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto recognizer = ParakeetRecognizer::load(fixture->parakeetFolder, use);
        if (!recognizer) {
            state.SkipWithError("the model did not load");
            return;
        }
        const double loadMs = msSince(clock);
        clock.restart();
        const auto result = (*recognizer)->transcribe(fixture->wav);
        state.SetIterationTime((loadMs + msSince(clock)) / 1000.0);
        state.counters["load_ms"] = loadMs;
        state.counters["recognition_ms"] = msSince(clock);
        if (!result)
            state.SkipWithError("the recognition failed");
        state.SetLabel(qPrintable((*recognizer)->processorName()));
    }
}
BENCHMARK(BM_TransducerOnDevice)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Fixture made;
    fixture = &made;
    made.whisperModel = made.dir.filePath(QStringLiteral("ggml-tiny.bin"));
    made.parakeetFolder = made.dir.filePath(QStringLiteral("parakeet"));
    QDir().mkpath(made.parakeetFolder);
    made.wav = made.dir.filePath(QStringLiteral("spoken.wav"));
    if (!run(QStringLiteral(CORVELLAN_MODEL_TOOL), {QStringLiteral("whisper"), made.whisperModel}) ||
        !run(QStringLiteral(CORVELLAN_MODEL_TOOL),
             {QStringLiteral("parakeet"), made.parakeetFolder + QStringLiteral("/model.bin")})) {
        std::fputs("cannot generate the models\n", stderr);
        return 1;
    }
    // About two seconds at 16 kHz: software Vulkan is slow.
    if (!run(QStringLiteral("espeak-ng"),
             {QStringLiteral("-w"), made.wav, QStringLiteral("Send the report today.")}) ||
        !run(QStringLiteral("sox"), {made.wav, QStringLiteral("-r"), QString::number(sampleRate),
                                     QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
                                     QStringLiteral("1"), made.wav + QStringLiteral(".16k.wav")})) {
        std::fputs("cannot speak the fixture (espeak-ng, sox)\n", stderr);
        return 1;
    }
    made.wav += QStringLiteral(".16k.wav");
    QFile file(made.wav);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    auto samples = readWAVSamples(file.readAll());
    if (!samples || samples->empty())
        return 1;
    made.samples = std::move(*samples);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
