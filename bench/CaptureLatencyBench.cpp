// Latencies of the capture path on a real desktop; run inside scripts/desktop-session:
//   scripts/desktop-session build/bench/bench/CaptureLatencyBench_bench
// PressToFirstAudio: from the hold-to-record key going down (xdotool started) to the first audio block
// written to the recording; median_hotkey_ms is the part until the hotkey's action runs. PasteToText: from
// the paste request to the text arriving in another process.
#include "app/AppServices.h"
#include "capture/AudioRecorderService.h"
#include "capture/ClipboardService.h"
#include "capture/KeyboardShortcutService.h"
#include "platform/Clock.h"
#include "platform/HotkeyRegistrar.h"
#include "settings/SettingsManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the event loop until the condition holds or the time runs out.
bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForFinished(5000))
        return false;
    return process.exitCode() == 0;
}

void reportMedian(benchmark::State& state, std::vector<double> samples) {
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["max_ms"] = samples.back();
}

void PressToFirstAudio(benchmark::State& state) {
    AppServices services{AppServices::Layer::capture};
    SettingsManager settings;
    AudioRecorderService recorder(settings, AudioRecorderService::desktopEnvironment(
                                                services.permissions(), services.audioDeviceManager(),
                                                services.log(), services.wake()));
    KeyboardShortcutService& shortcuts = services.shortcuts();
    QElapsedTimer sincePress;
    qint64 firstAudioMs = -1;
    bool released = false;
    qint64 hotkeyMs = -1;
    shortcuts.registerHoldToRecordShortcut(
        [&] {
            hotkeyMs = sincePress.elapsed();
            recorder.startRecording();
        },
        [&] { released = true; });
    QObject::connect(&recorder, &AudioRecorderService::audioWritten, [&] {
        if (firstAudioMs < 0)
            firstAudioMs = sincePress.elapsed();
    });
    // A real microphone delivers in short periods all the time; the session's null sink renders in long
    // blocks while nothing plays into it. Silence played at low latency keeps it running like a microphone.
    QProcess silence;
    silence.setStandardInputFile("/dev/zero");
    silence.start("pacat", {"--playback", "--raw", "--latency-msec=10",
                            "--device=" + qEnvironmentVariable("CORVELLAN_TEST_SINK", "S")});
    // Let pre-warming open the input first, as it does a few seconds after start-up.
    waitFor([&] { return recorder.isPreWarmingComplete(); }, 10000);

    std::vector<double> samples;
    std::vector<double> hotkeySamples; // how much of it is xdotool starting and the X server delivering
    for (auto _ : state) {
        firstAudioMs = -1;
        released = false;
        sincePress.start();
        if (!xdotool({"keydown", "super+period"}) || !waitFor([&] { return firstAudioMs >= 0; }, 5000)) {
            state.SkipWithError("no audio arrived after the hotkey");
            break;
        }
        state.SetIterationTime(double(firstAudioMs) / 1000.0);
        samples.push_back(double(firstAudioMs));
        hotkeySamples.push_back(double(hotkeyMs));
        xdotool({"keyup", "super+period"});
        waitFor([&] { return released; }, 5000);
        bool stopped = false;
        recorder.stopRecording([&] { stopped = true; });
        waitFor([&] { return stopped; }, 5000);
        waitFor([] { return false; }, 150); // the debounce and the next press stay apart
    }
    reportMedian(state, samples);
    std::sort(hotkeySamples.begin(), hotkeySamples.end());
    if (!hotkeySamples.empty())
        state.counters["median_hotkey_ms"] = hotkeySamples[hotkeySamples.size() / 2];
    silence.kill();
    silence.waitForFinished();
}
BENCHMARK(PressToFirstAudio)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void PasteToText(benchmark::State& state) {
    QTemporaryDir dir;
    const QString textFile = dir.filePath("text");
    QProcess target;
    target.start(QDir(QCoreApplication::applicationDirPath()).filePath("../tools/text-target"), {textFile});
    if (!target.waitForReadyRead(15000)) {
        state.SkipWithError("text-target did not start");
        return;
    }
    const QString windowId = QString::fromUtf8(target.readAllStandardOutput()).section(' ', 1).trimmed();
    const auto text = [&] {
        QFile file(textFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    AppServices services{AppServices::Layer::capture};
    SettingsManager settings;
    ClipboardService service(settings, {services.pasteboard(), services.keys(), services.frontmost(),
                                        services.accessibility(), services.defaults(), Clock::system(),
                                        services.notifications()});
    std::vector<double> samples;
    QString expected;
    int round = 0;
    for (auto _ : state) {
        xdotool({"windowfocus", "--sync", windowId});
        const QString word = QStringLiteral("w%1").arg(++round);
        expected += word + ' ';
        service.copyToClipboard(word, true);
        QElapsedTimer sincePaste;
        sincePaste.start();
        service.pasteAtCursor(false);
        if (!waitFor([&] { return text() == expected; }, 5000)) {
            state.SkipWithError("the text did not arrive");
            break;
        }
        const double ms = double(sincePaste.elapsed());
        state.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        waitFor([] { return false; }, 100);
    }
    reportMedian(state, samples);
    target.kill();
    target.waitForFinished();
}
BENCHMARK(PasteToText)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The shortcut and settings this writes go to a throwaway home, not the user's.
    char home[] = "/tmp/corvellan-bench-XXXXXX";
    if (!::mkdtemp(home))
        return 1;
    ::setenv("HOME", home, 1);
    ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return 0;
}
