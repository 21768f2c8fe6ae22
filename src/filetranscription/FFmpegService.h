#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <expected>
#include <optional>

class QProcess;

// Converts imported media with the system's ffmpeg program, run as a child process without a shell. Its
// calls block, so callers make them on their own worker threads; any thread may call, and calls may
// overlap. At quit finishPendingWork() kills what still runs.
class FFmpegService {
public:
    struct Error {
        enum class Kind { conversionFailed, unsupportedFormat, binaryNotFound };
        Kind kind = Kind::conversionFailed;
        QString message;

        QString description() const;
        bool operator==(const Error&) const = default;
    };
    template <typename T> using Result = std::expected<T, Error>;

    struct NormalizedFiles {
        QString workingWAV; // 16 kHz mono 16-bit PCM
        QString archiveOgg; // Opus, 24 kbit/s
    };

    enum class ExportFormat { m4a, wav, opus };

    // A run may take this long plus ffmpegSecondsPerMediaSecond for every second of probed media.
    static constexpr int baseTimeoutMs = 120'000;
    static constexpr double ffmpegSecondsPerMediaSecond = 0.5;

    // The programs are looked up in searchFolders, in order, at every run.
    explicit FFmpegService(QStringList searchFolders = defaultSearchFolders());
    ~FFmpegService();
    FFmpegService(const FFmpegService&) = delete;
    FFmpegService& operator=(const FFmpegService&) = delete;

    // The program's own folder, then /usr/bin.
    static QStringList defaultSearchFolders();
    // The first executable regular file named name in the search folders. The help screen states the
    // version and licence of this same ffmpeg.
    std::optional<QString> findProgram(const QString& name) const;
    Result<QString> findExecutable() const;

    // Runs ffmpeg with arguments; gives what it wrote on its standard error, or the failure in its words.
    // A set cancel ends the run as a quit does.
    Result<QString> run(const QStringList& arguments, int timeoutMs = baseTimeoutMs,
                        const std::atomic<bool>* cancel = nullptr);
    // The media's duration in seconds as ffprobe reads it; none when ffprobe is missing or cannot tell.
    std::optional<double> probeDuration(const QString& input, const std::atomic<bool>* cancel = nullptr);
    // One run makes the working WAV and the archive Ogg; ffmpeg's own Opus encoder stands in for libopus
    // when the build lacks it. expectedSeconds (the probed duration, 0 when unknown) extends the time limit.
    Result<NormalizedFiles> normalize(const QString& input, const QString& workingFolder,
                                      const QString& archiveFolder, const QString& baseName,
                                      double expectedSeconds = 0, const std::atomic<bool>* cancel = nullptr);
    Result<void> exportAudio(const QString& input, ExportFormat format, const QString& output);

    static QStringList normalizeArguments(const QString& input, const QString& wavPath,
                                          const QString& oggPath);
    static QStringList exportArguments(const QString& input, ExportFormat format, const QString& output);
    // The last non-blank line of ffmpeg's diagnostics, or the exit status when there is none.
    static QString failureMessage(const QString& standardError, int exitCode);

    // Kills the running children and refuses new runs; blocks until the runs have ended.
    void finishPendingWork();

private:
    struct Finished {
        int exitCode = 0;
        QString standardError;
    };
    std::expected<Finished, Error> execute(const QString& program, const QStringList& arguments,
                                           int timeoutMs, const std::atomic<bool>* cancel);
    bool stopped(const std::atomic<bool>* cancel) const { return stopping_ || (cancel && *cancel); }

    QStringList searchFolders_;
    std::atomic<bool> stopping_ = false;
    mutable QMutex mutex_;
    QWaitCondition idle_; // running_ fell to 0
    int running_ = 0;
};
