/*
 * Checks how the service finds, runs and stops ffmpeg, without needing the real program. A shell
 * script takes its place: it logs its arguments and then runs a body chosen by the test, which
 * creates the outputs, prints an error or sleeps. The service is given the folders to search, so
 * each test decides which program it can find, and the log shows afterwards what was run.
 */
#include "filetranscription/FFmpegService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

// A folder with a fake ffmpeg that logs its arguments, one per line, to calls.log.
class FakeFFmpeg {
public:
    // The permissions can be chosen so that a test can plant a script without the execute bit.
    explicit FakeFFmpeg(const QString& body, QFile::Permissions permissions = executable) {
        dir_ = QDir(temp_.path()).filePath("bin");
        QDir().mkpath(dir_);
        write(dir_, body, permissions);
    }

    static constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

    static void write(const QString& dir, const QString& body, QFile::Permissions permissions = executable) {
        QFile script(QDir(dir).filePath("ffmpeg"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The log lies next to the script, so each fake has its own, and it is appended to, so
        // several runs follow one another. Logging comes before the body, so a run that fails or
        // hangs is recorded too.
        script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname "
                      "\"$0\")/calls.log\"\n" +
                      body + "\n")
                         .toUtf8());
        // Linux refuses to execute a file that is still open for writing, so the script is closed
        // before anyone can run it.
        script.close();
        script.setPermissions(permissions);
    }

    QString dir() const { return dir_; }
    QString work(const QString& name) const { return QDir(temp_.path()).filePath(name); }
    // Gives the arguments of all runs as one flat list, or an empty list while nothing has run.
    // Empty parts are skipped because of the final line break, so an empty argument would not show
    // up here.
    QStringList calls() const {
        QFile log(QDir(dir_).filePath("calls.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir temp_;
    QString dir_;
};

// Writes both outputs (arguments 15 and 29) unless the encoder named in argument 22 is refused.
const char* const makesOutputs = "touch \"${15}\" \"${29}\"";

TEST(FFmpegService, NormalizeRunsTheExactArgumentsAndReturnsBothFiles) {
    FakeFFmpeg fake(makesOutputs);
    FFmpegService service({fake.dir()});
    // The folders temp and rec do not exist yet, and the touch in the script would fail without
    // them, so normalize has to create them before ffmpeg starts.
    const auto files =
        service.normalize("/media/in put.mov", fake.work("temp"), fake.work("rec"), "import-X-in put");
    ASSERT_TRUE(files) << qPrintable(files.error().description());
    const QString wav = fake.work("temp/import-X-in put.wav");
    const QString ogg = fake.work("rec/import-X-in put.ogg");
    EXPECT_EQ(files->workingWAV, wav);
    EXPECT_EQ(files->archiveOgg, ogg);
    // One run writes both files: arguments 1 to 15 end with the working WAV, 16 to 29 with the
    // archive. The blanks in the input and base name show that each path arrives as one argument.
    EXPECT_EQ(fake.calls(), (QStringList{"-hide_banner", "-nostdin",  "-y",   "-i",  "/media/in put.mov",
                                         "-vn",          "-ac",       "1",    "-ar", "16000",
                                         "-acodec",      "pcm_s16le", "-f",   "wav", wav,
                                         "-vn",          "-ac",       "1",    "-ar", "16000",
                                         "-acodec",      "libopus",   "-b:a", "24k", "-application",
                                         "voip",         "-f",        "ogg",  ogg}));
}

TEST(FFmpegService, FailuresSpeakFFmpegsLastLine) {
    struct Case {
        const char* name;
        QString body;
        QString expected;
    };
    // The message is the last line of the error output that is not blank, trimmed, or the exit
    // code if there is no output. Exit code 0 is not enough for success: the working WAV must
    // exist as well.
    const Case cases[] = {
        {"exit 1, silent", "exit 1", "Audio conversion failed: ffmpeg exited with code 1"},
        {"trailing blank lines", "printf 'first\\n\\t  in.mp3: Invalid data found  \\n\\n   \\n' >&2; exit 1",
         "Audio conversion failed: in.mp3: Invalid data found"},
        {"exit 0 without output", "exit 0",
         "Audio conversion failed: ffmpeg did not produce the working WAV at "},
        {"another last line keeps the first error",
         "printf \"Unknown encoder 'libopus'\\nsomething else\\n\" >&2; exit 1",
         "Audio conversion failed: something else"},
    };
    for (const Case& c : cases) {
        FakeFFmpeg fake(c.body);
        FFmpegService service({fake.dir()});
        const auto files = service.normalize("in.mp3", fake.work("temp"), fake.work("rec"), "b");
        ASSERT_FALSE(files) << c.name;
        // Only the beginning is compared, since the message about the missing WAV goes on with a
        // path in the temporary folder.
        EXPECT_TRUE(files.error().description().startsWith(c.expected))
            << c.name << ": " << qPrintable(files.error().description());
    }
    EXPECT_EQ(FFmpegService::failureMessage("a\r\nlast line\r\n", 1), "last line");
}

TEST(FFmpegService, MissingLibopusFallsBackToTheBuiltInEncoder) {
    // Any argument list that names libopus is refused with an unknown encoder error. The retry
    // names another encoder, gets past the case and creates the files.
    FakeFFmpeg fake(QStringLiteral("case \"$*\" in *libopus*) echo \"[ogg] Unknown encoder 'libopus'\" >&2; "
                                   "exit 1;; esac\n") +
                    makesOutputs);
    FFmpegService service({fake.dir()});
    const auto files = service.normalize("in.wav", fake.work("temp"), fake.work("rec"), "b");
    ASSERT_TRUE(files) << qPrintable(files.error().description());
    EXPECT_TRUE(QFile::exists(files->workingWAV));
    EXPECT_TRUE(QFile::exists(files->archiveOgg));
    const QStringList calls = fake.calls();
    // Two runs of 29 arguments make 58. The encoder is argument 22 of a run, so it has index 21 in
    // the first and 29 + 21 = 50 in the second.
    ASSERT_EQ(calls.size(), 58);
    EXPECT_EQ(calls[21], "libopus");
    EXPECT_EQ(calls[29 + 21], "opus");
}

TEST(FFmpegService, OnlyAnExecutableRegularFileIsTheProgram) {
    FakeFFmpeg skipped("exit 1", QFile::ReadOwner | QFile::WriteOwner);
    FakeFFmpeg used("exit 0");
    QTemporaryDir folderNamedFFmpeg;
    QDir(folderNamedFFmpeg.path()).mkdir("ffmpeg");
    // The folders are searched in order. The first holds a folder named ffmpeg and the second a
    // file that cannot be executed, so the third one supplies the program.
    FFmpegService service({folderNamedFFmpeg.path(), skipped.dir(), used.dir()});
    EXPECT_EQ(service.findExecutable(), QDir(used.dir()).filePath("ffmpeg"));
    // The skipped script would exit with 1, so this success also shows which one ran.
    EXPECT_TRUE(service.run({"-version"}));

    FFmpegService none({folderNamedFFmpeg.path(), skipped.dir()});
    const auto missing = none.run({"-version"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description(),
              "The ffmpeg program was not found. Please install the ffmpeg package.");
}

TEST(FFmpegService, AHangingFFmpegIsKilledAtQuit) {
    // exec replaces the shell with sleep, so killing the started process ends the sleep itself and
    // leaves no child behind.
    FakeFFmpeg fake("exec sleep 60");
    FFmpegService service({fake.dir()});
    QElapsedTimer elapsed;
    elapsed.start();
    auto running = QtConcurrent::run([&] { return service.run({"-i", "x"}); });
    // The script logs before it sleeps, so a log with content means that the process is running.
    // Finishing earlier could test a run that had not started yet.
    while (fake.calls().isEmpty() && elapsed.elapsed() < 10000)
        QThread::msleep(10);
    service.finishPendingWork();
    running.waitForFinished();
    EXPECT_FALSE(running.result());
    // Well below the 60 seconds of the sleep, so the run was ended and not waited for.
    EXPECT_LT(elapsed.elapsed(), 20000);
    // After quit nothing new starts.
    EXPECT_FALSE(service.run({"-version"}));
}

TEST(FFmpegService, ExportArguments) {
    // The recordings are already Opus, so this export copies the stream instead of encoding it
    // again.
    EXPECT_EQ(FFmpegService::exportArguments("in", FFmpegService::ExportFormat::opus, "out"),
              (QStringList{"-hide_banner", "-nostdin", "-y", "-i", "in", "-vn", "-acodec", "copy", "out"}));
    EXPECT_EQ(FFmpegService::exportArguments("in", FFmpegService::ExportFormat::m4a, "out").size(), 17);
    EXPECT_EQ(FFmpegService::exportArguments("in", FFmpegService::ExportFormat::wav, "out").size(), 15);
}

} // namespace
