// An hour of two voices taking turns (espeak-ng and sox, made once per run, and ten of them for the longest
// file the screen takes): the speaker split on one core with its peak growth of resident memory, the
// conversion of that hour by the system's ffmpeg, and the longest stretch the GUI thread is kept busy while
// the Import screen runs a file through the real conversion and speaker split.
#include "BenchMain.h"

#include "filetranscription/DiarizationService.h"
#include "filetranscription/FFmpegService.h"
#include "filetranscription/TranscribeFileModel.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// Feeds the input to the program's standard input and closes it, since a program that reads to end
// of file would otherwise never finish. The wait has no time limit because making an hour of audio
// can outlast QProcess's default of 30 seconds. True means the program started, ended and returned
// 0.
bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    process.write(input);
    process.closeWriteChannel();
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// Resident memory in kB, from /proc.
double residentKb(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // For "VmRSS:" a line such as "VmRSS:   20480 kB" is cut to "20480 kB" after the name, and the
    // first word gives 20480. The field must be passed with its colon.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toDouble();
    // An unreadable status file or a missing field also gives 0, so callers can't tell these from
    // a real zero.
    return 0;
}

// The folder owns every file made here and removes them when the shared object is destroyed at
// exit. It is declared first, so it exists before the constructor body builds paths in it.
struct Hour {
    QTemporaryDir folder;
    QString wav;
    QString mp3;

    Hour() {
        const char* const turns[][2] = {
            {"en-us+m3", "The quarterly report shows strong growth in every region. We expect the trend to "
                         "continue through next year."},
            {"en-us+f2",
             "That is great news. Could you tell me more about the numbers in the northern markets "
             "and the plans for hiring?"},
            {"en-us+m3",
             "Certainly. The northern markets grew by twelve percent, and we plan to hire forty new "
             "people there."},
            {"en-us+f2", "Thank you. And what about the southern offices, are they growing as well?"},
        };
        QStringList parts;
        for (const auto& [voice, text] : turns) {
            // The list's size before the append numbers the file: part0.wav to part3.wav, in
            // speaking order.
            const QString spoken = folder.filePath(QString("part%1.wav").arg(parts.size()));
            run("espeak-ng", {"-v", voice, "--stdin", "-w", spoken}, QByteArray(text));
            parts << spoken;
        }
        const QString minute = folder.filePath("round.wav");
        // Given several inputs, sox joins them in order; the result is 16 kHz, mono, 16 bit.
        run("sox", parts + QStringList{"-r", "16000", "-c", "1", "-b", "16", minute});
        const double seconds = QString::fromUtf8([&] {
                                   QProcess p;
                                   p.start("soxi", {"-D", minute});
                                   p.waitForFinished();
                                   return p.readAllStandardOutput();
                               }())
                                   .trimmed()
                                   .toDouble();
        wav = folder.filePath("hour.wav");
        // sox's repeat counts the extra plays. A round of 25 s gives 3600 / 25 = 144 repeats, so
        // 145 plays or 3625 s: the file runs over the hour by up to one round. The lower bound of
        // 1.0 avoids a division by zero when soxi printed no length.
        run("sox", {minute, wav, "repeat", QString::number(static_cast<int>(3600 / std::max(seconds, 1.0)))});
        mp3 = folder.filePath("hour.mp3");
        run("ffmpeg", {"-v", "error", "-y", "-i", wav, "-b:a", "64k", mp3});
    }

    static Hour& shared() {
        static Hour hour;
        return hour;
    }
};

// The recording of so many minutes, made from the hour.
QString minutesOfSpeech(int minutes) {
    // Works for whole hours only, as the division is on integers: 600 gives 600 / 60 - 1 = 9
    // repeats, which is ten plays of the hour.
    const Hour& hour = Hour::shared();
    if (minutes == 60)
        return hour.wav;
    const QString wav = hour.folder.filePath(QString("minutes-%1.wav").arg(minutes));
    // The file stays in the shared folder, so a later call with the same length reuses it.
    if (!QFile::exists(wav))
        run("sox", {hour.wav, wav, "repeat", QString::number(minutes / 60 - 1)});
    return wav;
}

void BM_Diarize(benchmark::State& state) {
    const auto minutes = static_cast<int>(state.range(0));
    // Made before the loop so that generating the audio is not timed.
    const QString wav = minutesOfSpeech(minutes);
    DiarizationService service;
    for (auto _ : state) {
        // The peak is counted from here: writing 5 resets the process's high-water mark.
        QFile clear("/proc/self/clear_refs");
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        // QFile buffers the write, so closing it is what makes the reset reach the kernel before
        // the baseline is read.
        clear.close();
        const double before = residentKb("VmRSS:");
        const double cpuBefore = threadCpuMs();
        const auto segments = service.diarize(wav);
        // Counts the calling thread only; work the service did on another thread would not appear
        // here.
        state.counters["cpu_s"] = (threadCpuMs() - cpuBefore) / 1000.0;
        // -1 marks a failed split, as opposed to one that found no segments.
        state.counters["segments"] = segments ? static_cast<double>(segments->size()) : -1;
        state.counters["peak_rss_growth_MB"] = (residentKb("VmHWM:") - before) / 1024.0;
        state.counters["audio_min"] = minutes;
    }
}
BENCHMARK(BM_Diarize)->Arg(60)->Arg(600)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ConvertAnHour(benchmark::State& state) {
    const Hour& hour = Hour::shared();
    FFmpegService service;
    for (auto _ : state) {
        const auto files = service.normalize(hour.mp3, hour.folder.filePath("work"),
                                             hour.folder.filePath("keep"), "import-bench", 3600);
        // A failed conversion can end quickly, so read the time only when ok is 1.
        state.counters["ok"] = files ? 1 : 0;
    }
}
BENCHMARK(BM_ConvertAnHour)->Unit(benchmark::kSecond)->Iterations(1);

// The screen with the real conversion and speaker split and an engine that answers at once: between two
// ticks of a 1 ms timer on the GUI thread, the longest the thread worked (busy) and the longest wall-clock
// gap (which on a loaded machine also holds the time other programs ran).
void BM_GuiThreadDuringARun(benchmark::State& state) {
    const Hour& hour = Hour::shared();
    const QString input = hour.folder.filePath("ten-minutes.mp3");
    // Placed before -i, the limit applies to the input: only its first 600 seconds are read.
    run("ffmpeg", {"-v", "error", "-y", "-t", "600", "-i", hour.mp3, input});
    FFmpegService ffmpeg;
    DiarizationService diarization;
    TranscribeFileServices services;
    services.recordingsFolder = hour.folder.filePath("recordings");
    services.temporaryFolder = hour.folder.filePath("recordings/temp");
    // The callbacks hold references to the two local services, which therefore have to outlive
    // each screen made in the loop.
    services.probeDuration = [&](const QString& in, const std::atomic<bool>* cancel) {
        return ffmpeg.probeDuration(in, cancel);
    };
    services.normalize = [&](const QString& in, const QString& work, const QString& keep, const QString& base,
                             double seconds, const std::atomic<bool>* cancel) {
        return ffmpeg.normalize(in, work, keep, base, seconds, cancel);
    };
    services.diarize = [&](const QString& wav, const std::atomic<bool>* cancel) {
        return diarization.diarize(wav, cancel);
    };
    // The future is already finished when returned, so recognition adds no waiting. 1500 words
    // over 600 seconds is 150 a minute, giving the screen a text of realistic length to handle.
    services.transcribe = [](const QString&, const QString&, bool, bool) {
        QPromise<SpeechEngine::Outcome> promise;
        promise.start();
        TranscriptionResult result;
        result.text = QString("word ").repeated(1500);
        result.duration = 600;
        promise.addResult(SpeechEngine::Outcome(result));
        promise.finish();
        return promise.future();
    };
    services.saveTranscription = [](const QString&, const QString&, double) {
        QPromise<bool> promise;
        promise.start();
        promise.addResult(true);
        promise.finish();
        return promise.future();
    };
    for (auto _ : state) {
        TranscribeFileModel screen(services, Clock::system());
        // Without this the speaker split would not be part of the measured run.
        screen.setIdentifySpeakers(true);
        QElapsedTimer since;
        qint64 longest = 0;
        double busiest = 0;
        double cpuAtTick = threadCpuMs();
        QTimer tick;
        // With 120 ms of thread time at one tick and 128 ms at the next, the thread was busy for 8
        // ms, even if 30 ms passed on the clock.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, since.restart());
            const double cpu = threadCpuMs();
            busiest = std::max(busiest, cpu - cpuAtTick);
            cpuAtTick = cpu;
        });
        tick.start(1);
        // The tick can fire only once events are processed below, so the clock is already running
        // at the first one. Starting both measures before the transcription makes the first
        // interval include the work done inside startTranscription itself.
        since.start();
        screen.startTranscription(input);
        while (screen.isTranscribing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.counters["longest_gui_gap_ms"] = static_cast<double>(longest);
        state.counters["longest_gui_busy_ms"] = busiest;
        state.counters["ok"] = screen.errorMessage() ? 0 : 1;
    }
}
BENCHMARK(BM_GuiThreadDuringARun)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Timers and event processing need an application object; no widgets are made, so the core one
    // is enough.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
