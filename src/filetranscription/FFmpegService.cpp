/*
 * Starts ffmpeg and ffprobe as child processes and turns exit codes and diagnostics into results
 * or an Error. normalize() and exportAudio() build an argument list and pass it to run(), which
 * finds the program, lets execute() start and watch the child, and has failureMessage() pick the
 * words for a failed exit. running_, guarded by mutex_, counts the calls inside execute();
 * stopping_ is an atomic flag that the wait loops poll about every 50 ms. finishPendingWork() sets
 * the flag, then sleeps on idle_ until the count is 0. Nothing clears the flag again, so a service
 * that was told to finish starts no further conversions.
 */
#include "filetranscription/FFmpegService.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

FFmpegService::Error conversionFailed(const QString& message) {
    return {FFmpegService::Error::Kind::conversionFailed, message};
}

// Gives an empty string when the bytes are not valid UTF-8. failureMessage() then finds no line to
// quote and reports the exit code instead.
QString decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

QString FFmpegService::Error::description() const {
    switch (kind) {
    case Kind::conversionFailed:
        return QStringLiteral("Audio conversion failed: ") + message;
    case Kind::unsupportedFormat:
        return QStringLiteral("Unsupported audio format: ") + message;
    case Kind::binaryNotFound:
        return QStringLiteral("The ffmpeg program was not found. Please install the ffmpeg package.");
    }
    // The three kinds return inside the switch; this line serves only a value outside the enum and
    // keeps a return on every path.
    return message;
}

FFmpegService::FFmpegService(QStringList searchFolders) : searchFolders_(std::move(searchFolders)) {}

// Waits for the runs on other threads, because execute() still uses mutex_, idle_ and running_
// while it leaves.
FFmpegService::~FFmpegService() {
    finishPendingWork();
}

QStringList FFmpegService::defaultSearchFolders() {
    QStringList folders;
    // applicationDirPath() needs a QCoreApplication. The constructor's default argument calls this
    // function once, so a service built before the application object searches /usr/bin alone.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QStringLiteral("/usr/bin");
    return folders;
}

std::optional<QString> FFmpegService::findProgram(const QString& name) const {
    for (const QString& folder : searchFolders_) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        // A FIFO or folder of that name is no program, and a file without the execute bit is skipped.
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

// The lookup is repeated for each run and nothing is cached, so an ffmpeg installed while the
// program runs is found by the next call.
FFmpegService::Result<QString> FFmpegService::findExecutable() const {
    if (auto path = findProgram(QStringLiteral("ffmpeg")))
        return *path;
    return std::unexpected(Error{Error::Kind::binaryNotFound, {}});
}

// Gives a Finished for a child that ended by itself, whatever its exit code, and an Error when it
// was refused, could not start, ran too long or was stopped. Judging the exit code is left to
// run().
std::expected<FFmpegService::Finished, FFmpegService::Error>
FFmpegService::execute(const QString& program, const QStringList& arguments, int timeoutMs,
                       const std::atomic<bool>* cancel) {
    {
        // The flag is tested and the run counted under one lock. finishPendingWork() sets
        // stopping_ before it takes the same lock, so a run is either refused here or already
        // counted when the waiting begins; with two separate locks a child could start after the
        // wait had ended.
        QMutexLocker lock(&mutex_);
        if (stopped(cancel))
            return std::unexpected(conversionFailed(QStringLiteral("the conversion was stopped")));
        ++running_;
    }
    // Takes the run off the count on each way out of the function. It is declared before process
    // and so destroyed after it: by the time the count falls to 0 and wakes finishPendingWork(),
    // the QProcess is gone.
    struct Leave {
        FFmpegService* service;
        ~Leave() {
            QMutexLocker lock(&service->mutex_);
            if (--service->running_ == 0)
                service->idle_.wakeAll();
        }
    } leave{this};

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The child reads end-of-file at once instead of waiting for input, and its standard output is
    // dropped; the media goes to the files named in the arguments.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return std::unexpected(conversionFailed(process.errorString()));

    QByteArray standardError;
    QElapsedTimer elapsed;
    elapsed.start();
    // Short waits so that a quit or the time limit ends a child that hangs.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(50)) {
        // Collected on each pass and once more after the loop, since the child can write its last
        // lines just before it exits.
        standardError += process.readAllStandardError();
        // Kept in a variable so that the message below matches the test. When the time limit and a
        // stop coincide, the time limit is named: 120000 ms reads as "120 s".
        const bool late = elapsed.elapsed() > timeoutMs;
        if (stopped(cancel) || late) {
            process.kill();
            // kill() only sends the signal; this waits for the child to end before process is
            // destroyed.
            process.waitForFinished();
            return std::unexpected(conversionFailed(
                late ? QStringLiteral("ffmpeg took longer than %1 s and was stopped").arg(timeoutMs / 1000)
                     : QStringLiteral("the conversion was stopped")));
        }
    }
    standardError += process.readAllStandardError();
    // exitCode() means nothing after a crash, so -1 stands in. Being non-zero, it makes run()
    // report a failure.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return Finished{exitCode, decodeUtf8(standardError)};
}

FFmpegService::Result<QString> FFmpegService::run(const QStringList& arguments, int timeoutMs,
                                                  const std::atomic<bool>* cancel) {
    const auto executable = findExecutable();
    if (!executable)
        return std::unexpected(executable.error());
    const auto finished = execute(*executable, arguments, timeoutMs, cancel);
    if (!finished)
        return std::unexpected(finished.error());
    // A non-zero exit becomes conversionFailed with one line of the diagnostics as its message.
    // normalize() searches that message for the missing encoder.
    if (finished->exitCode != 0)
        return std::unexpected(conversionFailed(failureMessage(finished->standardError, finished->exitCode)));
    return finished->standardError;
}

// Later lines overwrite earlier ones, so the last line with visible text wins. "Input #0\r\n
// Invalid data \n\n" gives "Invalid data": the empty pieces after the final breaks are skipped,
// and the carriage return, blanks and tabs at the ends are cut off.
QString FFmpegService::failureMessage(const QString& standardError, int exitCode) {
    QString last;
    for (QString line : standardError.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        qsizetype begin = 0;
        qsizetype end = line.size();
        while (begin < end && (line[begin] == QLatin1Char(' ') || line[begin] == QLatin1Char('\t')))
            ++begin;
        while (end > begin && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QLatin1Char('\t')))
            --end;
        if (end > begin)
            last = line.mid(begin, end - begin);
    }
    return last.isEmpty() ? QStringLiteral("ffmpeg exited with code %1").arg(exitCode) : last;
}

// A duration is a help and not a condition, so each failure here, from a missing program to a
// stop, gives none instead of an Error.
std::optional<double> FFmpegService::probeDuration(const QString& input, const std::atomic<bool>* cancel) {
    const auto probe = findProgram(QStringLiteral("ffprobe"));
    if (!probe)
        return std::nullopt;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // These options make ffprobe print the bare number of seconds, without a section header or key
    // name, so the whole output can be parsed as one number.
    process.start(*probe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                           QStringLiteral("format=duration"), QStringLiteral("-of"),
                           QStringLiteral("default=noprint_wrappers=1:nokey=1"), input});
    if (!process.waitForStarted())
        return std::nullopt;
    QElapsedTimer elapsed;
    elapsed.start();
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(50)) {
        // Uses the plain base limit of 120 s, as the length of the media is not yet known.
        if (stopped(cancel) || elapsed.elapsed() > baseTimeoutMs) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double seconds = QString::fromUtf8(process.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok && seconds >= 0 ? std::optional<double>(seconds) : std::nullopt;
}

// ffmpeg applies output options to the next output file named, so the options before wavPath do
// not carry over to oggPath and -vn, -ac and -ar are given twice. With both outputs in one command
// the input is read once. The order of the list matters: each path must follow its own options.
QStringList FFmpegService::normalizeArguments(const QString& input, const QString& wavPath,
                                              const QString& oggPath) {
    return {QStringLiteral("-hide_banner"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-y"),
            QStringLiteral("-i"),
            input,
            QStringLiteral("-vn"),
            QStringLiteral("-ac"),
            QStringLiteral("1"),
            QStringLiteral("-ar"),
            QStringLiteral("16000"),
            QStringLiteral("-acodec"),
            QStringLiteral("pcm_s16le"),
            QStringLiteral("-f"),
            QStringLiteral("wav"),
            wavPath,
            QStringLiteral("-vn"),
            QStringLiteral("-ac"),
            QStringLiteral("1"),
            QStringLiteral("-ar"),
            QStringLiteral("16000"),
            QStringLiteral("-acodec"),
            QStringLiteral("libopus"),
            QStringLiteral("-b:a"),
            QStringLiteral("24k"),
            QStringLiteral("-application"),
            QStringLiteral("voip"),
            QStringLiteral("-f"),
            QStringLiteral("ogg"),
            oggPath};
}

FFmpegService::Result<FFmpegService::NormalizedFiles>
FFmpegService::normalize(const QString& input, const QString& workingFolder, const QString& archiveFolder,
                         const QString& baseName, double expectedSeconds, const std::atomic<bool>* cancel) {
    // Both lie in the program's data folder, private to the user.
    for (const QString& folder : {workingFolder, archiveFolder}) {
        if (auto made = PrivateFiles::makeFolder(folder); !made)
            return std::unexpected(conversionFailed(made.error()));
    }
    const QString wavPath = QDir(workingFolder).filePath(baseName + QStringLiteral(".wav"));
    const QString oggPath = QDir(archiveFolder).filePath(baseName + QStringLiteral(".ogg"));
    // Leftovers of the same name go first, so that the existence checks after the run are not
    // answered by an older file.
    QFile::remove(wavPath);
    QFile::remove(oggPath);

    // An hour of media gets 120000 + 3600 * 0.5 * 1000 = 1920000 ms, or 32 minutes. Capping the
    // media at 40 hours keeps the sum at 72120000 ms or less, well within an int; without the cap
    // a huge duration could not be converted to int.
    const int timeoutMs = baseTimeoutMs + static_cast<int>(std::min(expectedSeconds, 40.0 * 3600) *
                                                           ffmpegSecondsPerMediaSecond * 1000);
    QStringList arguments = normalizeArguments(input, wavPath, oggPath);
    auto converted = run(arguments, timeoutMs, cancel);
    // Only a missing libopus encoder is worth a second run; a timeout, a stop or any other failure
    // is returned as it is.
    if (!converted && converted.error().kind == Error::Kind::conversionFailed &&
        converted.error().message.contains(QStringLiteral("Unknown encoder 'libopus'"))) {
        QFile::remove(wavPath);
        QFile::remove(oggPath);
        // The pattern is anchored because replaceInStrings() goes through all the arguments, paths
        // included; without the anchors a file named "libopus-test.wav" would be renamed in the
        // command. The second run gets the full time limit again.
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^libopus$")), QStringLiteral("opus"));
        converted = run(arguments, timeoutMs, cancel);
    }
    if (!converted)
        return std::unexpected(converted.error());
    // An exit code of 0 is not taken as proof: both files must exist before their paths are handed
    // out.
    if (!QFileInfo::exists(wavPath))
        return std::unexpected(
            conversionFailed(QStringLiteral("ffmpeg did not produce the working WAV at ") + wavPath));
    if (!QFileInfo::exists(oggPath))
        return std::unexpected(
            conversionFailed(QStringLiteral("ffmpeg did not produce the archive ogg at ") + oggPath));
    // ffmpeg makes its files by the umask.
    for (const QString& file : {wavPath, oggPath}) {
        if (auto narrowed = PrivateFiles::narrowFile(file); !narrowed)
            return std::unexpected(conversionFailed(narrowed.error()));
    }
    return NormalizedFiles{wavPath, oggPath};
}

QStringList FFmpegService::exportArguments(const QString& input, ExportFormat format, const QString& output) {
    QStringList arguments{QStringLiteral("-hide_banner"),
                          QStringLiteral("-nostdin"),
                          QStringLiteral("-y"),
                          QStringLiteral("-i"),
                          input,
                          QStringLiteral("-vn")};
    switch (format) {
    case ExportFormat::m4a:
        // "ipod" is ffmpeg's name for the muxer that writes M4A files.
        arguments << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar")
                  << QStringLiteral("16000") << QStringLiteral("-acodec") << QStringLiteral("aac")
                  << QStringLiteral("-b:a") << QStringLiteral("64k") << QStringLiteral("-f")
                  << QStringLiteral("ipod");
        break;
    case ExportFormat::wav:
        arguments << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-ar")
                  << QStringLiteral("16000") << QStringLiteral("-acodec") << QStringLiteral("pcm_s16le")
                  << QStringLiteral("-f") << QStringLiteral("wav");
        break;
    case ExportFormat::opus:
        // Copies the audio packets without encoding them again, so the codec of the result is that
        // of input. No -f is given here, so ffmpeg picks the container by the extension of output.
        arguments << QStringLiteral("-acodec") << QStringLiteral("copy");
        break;
    }
    arguments << output;
    return arguments;
}

// input and output must be different files, since output is removed before ffmpeg opens input. The
// run has the base time limit and no cancel flag, but finishPendingWork() still ends it.
FFmpegService::Result<void> FFmpegService::exportAudio(const QString& input, ExportFormat format,
                                                       const QString& output) {
    QFile::remove(output);
    const auto converted = run(exportArguments(input, format, output));
    if (!converted)
        return std::unexpected(converted.error());
    return {};
}

void FFmpegService::finishPendingWork() {
    // Set before the lock is taken, so that runs already in their wait loop see it while this
    // thread sleeps. wait() releases mutex_ meanwhile, which lets them count themselves out.
    stopping_ = true;
    QMutexLocker lock(&mutex_);
    while (running_ > 0)
        idle_.wait(&mutex_);
}
