// The engine front against a bare whisper_full call on a random model of whisper "base" dimensions:
// loading, and transcribing the same spoken samples with the same parameters. The front should add
// nothing worth measuring, and a dictation after a preload should load no model.
#include "core/StoredValue.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "transcription/WavReader.h"
#include "transcription/WhisperContext.h"
#include "transcription/WhisperCppBridge.h"
#include "transcription/WhisperService.h"

#include <benchmark/benchmark.h>
#include <whisper.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int sampleRate = 16000;
const char* const baseModelId = "00000000-0000-0000-0000-000000000002"; // "Base", ggml-base.bin

struct Fixture {
    QTemporaryDir dir;
    QString modelPath;
    std::vector<float> speech; // some seconds of spoken English, 16 kHz mono
};

Fixture* fixture = nullptr;
std::atomic<int> modelLoads{0};

void countLoads(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("Successfully loaded Whisper model from")))
        ++modelLoads;
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(300'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// seconds of audio made by repeating the spoken fixture.
std::vector<float> audioOf(int seconds) {
    std::vector<float> samples(std::size_t(seconds) * sampleRate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = fixture->speech[i % fixture->speech.size()];
    return samples;
}

QByteArray wavOf(const std::vector<float>& samples) {
    QByteArray data;
    data.reserve(qsizetype(samples.size() * 2));
    for (float s : samples) {
        const auto v = qint16(std::clamp(s, -1.0f, 32767.0f / 32768.0f) * 32768.0f);
        data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    QByteArray header("RIFF");
    const auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [&](quint16 v) { header.append(char(v & 0xFF)).append(char(v >> 8)); };
    put32(quint32(36 + data.size()));
    header += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(sampleRate);
    put32(sampleRate * 2);
    put16(2);
    put16(16);
    header += "data";
    put32(quint32(data.size()));
    return header + data;
}

QString writeWav(int seconds) {
    const QString path = fixture->dir.filePath(QStringLiteral("speech-%1s.wav").arg(seconds));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(wavOf(audioOf(seconds)));
    return path;
}

WhisperModel baseModel() {
    for (const WhisperModel& model : WhisperModelCatalog::models()) {
        if (StoredValue::uuidText(model.id) == QLatin1String(baseModelId))
            return model;
    }
    std::abort();
}

template <typename T> T waitFor(const QFuture<T>& future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return future.result();
}

void waitFor(const QFuture<void>& future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void BM_LoadModel(benchmark::State& state) {
    for (auto _ : state) {
        WhisperCppBridge bridge;
        const auto loaded = bridge.loadModel(fixture->modelPath);
        if (!loaded)
            state.SkipWithError("the model did not load");
    }
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareWhisperFull(benchmark::State& state) {
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = true;
    whisper_context* context =
        whisper_init_from_file_with_params(QFile::encodeName(fixture->modelPath).constData(), contextParams);
    if (context == nullptr) {
        state.SkipWithError("the model did not load");
        return;
    }
    // The samples as the engine front reads them back from the recording's 16-bit file.
    const std::vector<float> samples =
        readWAVSamples(wavOf(audioOf(int(state.range(0))))).value_or(std::vector<float>{});
    for (auto _ : state) {
        whisper_reset_timings(context);
        if (whisper_full(context,
                         recognitionParameters(recognitionThreadCount(QThread::idealThreadCount()), nullptr,
                                               nullptr, false),
                         samples.data(), int(samples.size())) != 0)
            state.SkipWithError("whisper_full failed");
    }
    whisper_free(context);
}
BENCHMARK(BM_BareWhisperFull)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// A dictation as the program runs it: the WAV file read, converted, recognised, joined and cleaned.
void BM_ServiceTranscribe(benchmark::State& state) {
    const QString wav = writeWav(int(state.range(0)));
    WhisperService service(Clock::system());
    while (service.availableModels().isEmpty())
        QCoreApplication::processEvents();
    service.selectModel(baseModel());
    QCoreApplication::processEvents(); // the selection's preload starts
    waitFor(service.preloadModel());
    const int loadsAfterPreload = modelLoads.load();

    for (auto _ : state) {
        const auto outcome = waitFor(service.transcribe(wav, QStringLiteral("auto"), false));
        if (!outcome)
            state.SkipWithError(qPrintable(outcome.error().description()));
    }
    state.counters["model_loads_in_dictations"] = modelLoads.load() - loadsAfterPreload;
}
BENCHMARK(BM_ServiceTranscribe)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // A private home, so the benchmark's choices never touch the user's settings.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvellan.transcription.debug=true"));
    qInstallMessageHandler(countLoads);

    Fixture made;
    fixture = &made;
    const QString models = made.dir.filePath(QStringLiteral("models"));
    QDir().mkpath(models);
    made.modelPath = QDir(models).filePath(QStringLiteral("ggml-base.bin"));
    ModelSources::shared().setModelsDirectory(models);
    ModelSources::shared().setBundleFolders({});
    if (!run(QStringLiteral(CORVELLAN_MODEL_TOOL),
             {QStringLiteral("whisper"), made.modelPath, QStringLiteral("--size"), QStringLiteral("base")})) {
        std::fputs("cannot generate the base-size model\n", stderr);
        return 1;
    }
    const QString spoken = made.dir.filePath(QStringLiteral("spoken.wav"));
    if (!run(QStringLiteral("espeak-ng"),
             {QStringLiteral("-w"), spoken,
              QStringLiteral("Please send the quarterly report to the whole team "
                             "before lunch, and book a room for Thursday.")})) {
        std::fputs("cannot speak the fixture (espeak-ng)\n", stderr);
        return 1;
    }
    QFile file(spoken);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    auto samples = readWAVSamples(file.readAll());
    if (!samples || samples->empty())
        return 1;
    made.speech = std::move(*samples);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
