// The engine front against the bare recognition calls, on generated models (a whisper model of "base"
// dimensions, the test transducer model), and the same dictation on a machine whose cores are all busy.
//
// Equal work on both sides: the same samples (as read back from the recording's 16-bit file), the same
// parameters and language ("auto", detected), the same thread count (the rule the engine applies at the
// start of a recognition), and one context whose state every call reuses, as the engine does. Both sides
// start from a fresh context and make their calls in step, one pair at a time, so a sampling fallback draws
// the same random numbers on both. Each case reports the medians and their ratio.
//
// Measure an optimised build without sanitizers:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVELLAN_SANITIZE=OFF
//   cmake --build build/release -j2 --target WhisperBench_bench
//   build/release/bench/WhisperBench_bench
// The busy cases start one busy loop per core (ended by the benchmark, and by the kernel if it dies) and
// wait until the kernel counts as many other runnable threads as cores, up to ten seconds.
#include "core/StoredValue.h"
#include "models/LocalModelChoice.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/SystemLoad.h"
#include "platform/UserDefaults.h"
#include "transcription/ParakeetTranscriptionService.h"
#include "transcription/Qwen3ASRService.h"
#include "transcription/WavReader.h"
#include "transcription/WhisperContext.h"
#include "transcription/WhisperCppBridge.h"
#include "transcription/WhisperService.h"

#include <benchmark/benchmark.h>
#include <parakeet.h>
#include <whisper.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <signal.h>
#include <sys/prctl.h>

namespace {

constexpr int sampleRate = 16000;
const char* const baseModelId = "00000000-0000-0000-0000-000000000002";     // "Base", ggml-base.bin
const char* const parakeetModelId = "00000000-0000-0000-0000-000000000020"; // the transducer's folder
constexpr int pairedRuns = 5;
constexpr int busyRuns = 3;

struct Fixture {
    QTemporaryDir dir;
    QString whisperModel;
    QString parakeetModel;     // the file inside the transducer's model folder
    std::vector<float> speech; // some seconds of spoken English, 16 kHz mono
    SpeechEngine* parakeet = nullptr;
    SpeechEngine* qwen3 = nullptr;
    ModelSources* sources = nullptr;
};

Fixture* fixture = nullptr;
std::atomic<int> modelLoads{0};

void countLoads(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("Successfully loaded Whisper model from")))
        ++modelLoads;
    if (type == QtFatalMsg || type == QtCriticalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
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

// The samples as the engines read them back from the recording.
std::vector<float> samplesOf(int seconds) {
    return readWAVSamples(wavOf(audioOf(seconds))).value_or(std::vector<float>{});
}

WhisperModel catalogueModel(const char* id) {
    for (const WhisperModel& model : WhisperModelCatalog::models(*fixture->sources)) {
        if (StoredValue::uuidText(model.id) == QLatin1String(id))
            return model;
    }
    std::abort();
}

// Waits in the event loop, so the waiting thread takes no processor from the recognition.
template <typename T> T waitFor(const QFuture<T>& future) {
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double timedMs(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The engine front with one model selected and preloaded.
class Front {
public:
    explicit Front(const char* modelId) : model_(catalogueModel(modelId)) {
        // A selection stored by an earlier case would be restored over this one.
        UserDefaults::shared().remove(QString::fromLatin1(LocalModelChoice::selectedModelKey));
        choice_ = std::make_unique<LocalModelChoice>(UserDefaults::shared(), *fixture->sources);
        service_ = std::make_unique<WhisperService>(
            WhisperService::Environment{Clock::system(), *choice_, *fixture->parakeet, *fixture->qwen3});
        service_->selectModel(model_);
        QCoreApplication::processEvents(); // the selection's preload starts
        waitFor(service_->preloadModel());
        loadsAfterPreload_ = modelLoads.load();
    }

    bool transcribe(const QString& wav, benchmark::State& state) {
        const auto outcome = waitFor(service_->transcribe(wav, QStringLiteral("auto"), false));
        QCoreApplication::processEvents(); // the run's notifications
        if (!outcome)
            state.SkipWithError(qPrintable(outcome.error().description()));
        else if (outcome->modelUsed != model_.name)
            state.SkipWithError("another model ran");
        return outcome.has_value();
    }

    int loadsInDictations() const { return modelLoads.load() - loadsAfterPreload_; }

private:
    WhisperModel model_;
    std::unique_ptr<LocalModelChoice> choice_;
    std::unique_ptr<WhisperService> service_;
    int loadsAfterPreload_ = 0;
};

// A bare whisper.cpp context on the base-size model.
class BareWhisper {
public:
    BareWhisper() {
        whisper_context_params params = whisper_context_default_params();
        params.use_gpu = true;
        context_ =
            whisper_init_from_file_with_params(QFile::encodeName(fixture->whisperModel).constData(), params);
    }
    ~BareWhisper() { whisper_free(context_); }
    BareWhisper(const BareWhisper&) = delete;
    BareWhisper& operator=(const BareWhisper&) = delete;

    bool transcribe(const std::vector<float>& samples, int threads) {
        if (context_ == nullptr)
            return false;
        whisper_reset_timings(context_);
        const SystemLoad::ShortTimeSlices slices;
        return whisper_full(context_, recognitionParameters(threads, nullptr, nullptr, false), samples.data(),
                            int(samples.size())) == 0;
    }

private:
    whisper_context* context_ = nullptr;
};

// A bare transducer context, called as the recognizer calls it.
class BareParakeet {
public:
    BareParakeet() {
        parakeet_context_params params = parakeet_context_default_params();
        params.use_gpu = true;
        context_ = parakeet_init_from_file_with_params(QFile::encodeName(fixture->parakeetModel).constData(),
                                                       params);
    }
    ~BareParakeet() { parakeet_free(context_); }
    BareParakeet(const BareParakeet&) = delete;
    BareParakeet& operator=(const BareParakeet&) = delete;

    bool transcribe(const std::vector<float>& samples) {
        if (context_ == nullptr)
            return false;
        parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
        params.n_threads = recognitionThreadCount();
        params.no_context = true;
        const SystemLoad::ShortTimeSlices slices;
        return parakeet_full(context_, params, samples.data(), int(samples.size())) == 0;
    }

private:
    parakeet_context* context_ = nullptr;
};

// One busy loop per core, at the default priority, for as long as the object lives.
class BusyMachine {
public:
    BusyMachine() {
        const int cores = SystemLoad::processorCount();
        for (int i = 0; i < cores; ++i) {
            auto loop = std::make_unique<QProcess>();
            // The kernel ends the loop if the benchmark dies first.
            loop->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            loop->start(QStringLiteral("nice"),
                        {QStringLiteral("-n"), QStringLiteral("0"), QStringLiteral("sh"),
                         QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loop->waitForStarted();
            loops_.push_back(std::move(loop));
        }
        QElapsedTimer waited;
        waited.start();
        while (SystemLoad::othersRunnable().value_or(0) < cores && waited.elapsed() < 10'000)
            QThread::msleep(500);
    }
    ~BusyMachine() {
        for (auto& loop : loops_) {
            loop->kill();
            loop->waitForFinished(5000);
        }
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> loops_;
};

// One bare and one service call; which goes first alternates, so neither side always runs on a machine
// the other has just warmed or left busy.
void inTurn(std::size_t pair, const std::function<void()>& bare, const std::function<void()>& service) {
    if (pair % 2 == 0) {
        bare();
        service();
    } else {
        service();
        bare();
    }
}

void reportPair(benchmark::State& state, const std::vector<double>& bare,
                const std::vector<double>& service) {
    const double bareMs = median(bare);
    const double serviceMs = median(service);
    state.counters["bare_ms"] = bareMs;
    state.counters["service_ms"] = serviceMs;
    state.counters["ratio"] = bareMs > 0 ? serviceMs / bareMs : 0.0;
    state.counters["threads"] = recognitionThreadCount();
    state.counters["load"] = SystemLoad::oneMinuteAverage().value_or(-1.0);
}

void BM_LoadModel(benchmark::State& state) {
    for (auto _ : state) {
        WhisperCppBridge bridge;
        const auto loaded = bridge.loadModel(fixture->whisperModel);
        if (!loaded)
            state.SkipWithError("the model did not load");
    }
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond)->UseRealTime();

// A dictation as the program runs it (the WAV file read, converted, recognised, joined and cleaned) against
// whisper_full alone, interleaved.
void BM_WhisperServiceOverBare(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const QString wav = writeWav(seconds);
    const std::vector<float> samples = samplesOf(seconds);
    BareWhisper bare;
    Front front(baseModelId);
    std::vector<double> bareMs;
    std::vector<double> serviceMs;
    for (auto _ : state) {
        const auto runBare = [&] {
            bareMs.push_back(timedMs([&] {
                if (!bare.transcribe(samples, recognitionThreadCount()))
                    state.SkipWithError("whisper_full failed");
            }));
        };
        const auto runService = [&] { serviceMs.push_back(timedMs([&] { front.transcribe(wav, state); })); };
        inTurn(bareMs.size(), runBare, runService);
        state.SetIterationTime((bareMs.back() + serviceMs.back()) / 1000.0);
    }
    reportPair(state, bareMs, serviceMs);
    state.counters["model_loads_in_dictations"] = front.loadsInDictations();
}
BENCHMARK(BM_WhisperServiceOverBare)
    ->Arg(5)
    ->Arg(10)
    ->Iterations(pairedRuns)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The same for the transducer engine against parakeet_full alone.
void BM_ParakeetServiceOverBare(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const QString wav = writeWav(seconds);
    const std::vector<float> samples = samplesOf(seconds);
    BareParakeet bare;
    Front front(parakeetModelId);
    std::vector<double> bareMs;
    std::vector<double> serviceMs;
    for (auto _ : state) {
        const auto runBare = [&] {
            bareMs.push_back(timedMs([&] {
                if (!bare.transcribe(samples))
                    state.SkipWithError("parakeet_full failed");
            }));
        };
        const auto runService = [&] { serviceMs.push_back(timedMs([&] { front.transcribe(wav, state); })); };
        inTurn(bareMs.size(), runBare, runService);
        state.SetIterationTime((bareMs.back() + serviceMs.back()) / 1000.0);
    }
    reportPair(state, bareMs, serviceMs);
}
BENCHMARK(BM_ParakeetServiceOverBare)
    ->Arg(5)
    ->Arg(10)
    ->Iterations(pairedRuns)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A 5 s dictation with the base-size model on a quiet machine, then with every core busy; the busy runs
// follow the engine's thread rule.
void BM_WhisperBusyOverQuiet(benchmark::State& state) {
    const QString wav = writeWav(5);
    for (auto _ : state) {
        Front front(baseModelId);
        state.counters["quiet_threads"] = recognitionThreadCount();
        std::vector<double> quiet;
        for (int i = 0; i < busyRuns; ++i)
            quiet.push_back(timedMs([&] { front.transcribe(wav, state); }));
        state.counters["quiet_ms"] = median(quiet);
        state.counters["quiet_load"] = SystemLoad::oneMinuteAverage().value_or(-1.0);
        state.counters["quiet_others"] = SystemLoad::othersRunnable().value_or(-1);

        BusyMachine busy;
        state.counters["busy_load"] = SystemLoad::oneMinuteAverage().value_or(-1.0);
        state.counters["busy_others"] = SystemLoad::othersRunnable().value_or(-1);
        state.counters["busy_threads"] = recognitionThreadCount();
        std::vector<double> loaded;
        for (int i = 0; i < busyRuns; ++i)
            loaded.push_back(timedMs([&] { front.transcribe(wav, state); }));
        state.counters["busy_ms"] = median(loaded);
        state.counters["slowdown"] = median(loaded) / median(quiet);
        state.SetIterationTime(median(loaded) / 1000.0);
    }
}
BENCHMARK(BM_WhisperBusyOverQuiet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// Bare 5 s recognitions with a fixed thread count on the machine as it is (argument: threads): how the
// thread pool and its wait policy degrade when other programs want the cores too.
void BM_BareWhisperThreads(benchmark::State& state) {
    const std::vector<float> samples = samplesOf(5);
    BareWhisper bare;
    for (auto _ : state) {
        if (!bare.transcribe(samples, int(state.range(0))))
            state.SkipWithError("whisper_full failed");
    }
    state.counters["load"] = SystemLoad::oneMinuteAverage().value_or(-1.0);
}
BENCHMARK(BM_BareWhisperThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

    // The services the engine front reaches.
    Owned<UserDefaults> defaults(
        std::make_unique<UserDefaults>(home.filePath(QStringLiteral("defaults.json"))));
    Owned<NotificationCenter> notifications(std::make_unique<NotificationCenter>());
    auto sources = std::make_unique<ModelSources>();
    auto parakeet = std::make_unique<ParakeetTranscriptionService>();
    auto qwen3 = std::make_unique<Qwen3ASRService>(*sources);

    Fixture made;
    made.parakeet = &*parakeet;
    made.qwen3 = &*qwen3;
    made.sources = &*sources;
    fixture = &made;
    const QString models = made.dir.filePath(QStringLiteral("models"));
    const QString parakeetFolder = QDir(models).filePath(QStringLiteral("parakeet-tdt-0.6b-v3-coreml"));
    QDir().mkpath(parakeetFolder);
    made.whisperModel = QDir(models).filePath(QStringLiteral("ggml-base.bin"));
    made.parakeetModel = QDir(parakeetFolder).filePath(QStringLiteral("parakeet-tdt-0.6b-v3.bin"));
    sources->setModelsDirectory(models);
    sources->setBundleFolders({});
    if (!run(QStringLiteral(CORVELLAN_MODEL_TOOL), {QStringLiteral("whisper"), made.whisperModel,
                                                    QStringLiteral("--size"), QStringLiteral("base")}) ||
        !run(QStringLiteral(CORVELLAN_MODEL_TOOL), {QStringLiteral("parakeet"), made.parakeetModel})) {
        std::fputs("cannot generate the models\n", stderr);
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
